# Cross-compiling the four programs (and the unit tests) for 64-bit Windows with
# MinGW-w64's POSIX-threads compilers:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DX_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${DX_MINGW_PREFIX}-gcc-posix ${DX_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${DX_MINGW_PREFIX}-g++-posix ${DX_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${DX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests that CMake runs at build time (test discovery) go through Wine.
find_program(DX_WINE NAMES wine64 wine)
if(DX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DX_WINE})
endif()

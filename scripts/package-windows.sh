#!/usr/bin/env bash
# Cross-builds the four programs for Windows (MinGW-w64) and packs the release artefact:
# build-win-release/dx462tools-windows-x64.zip with datexp.exe, trcimp.exe, arbgen.exe, dskjoin.exe
# and README.md. Needs g++-mingw-w64-x86-64-posix and python3 (for the zip).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build-win-release -DCMAKE_BUILD_TYPE=Release -DDX_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build-win-release -j"$jobs" --target datexp trcimp arbgen dskjoin
out=build-win-release
zip=$out/dx462tools-windows-x64.zip
exes=("$out/datexp.exe" "$out/trcimp.exe" "$out/arbgen.exe" "$out/dskjoin.exe")
x86_64-w64-mingw32-strip "${exes[@]}" 2>/dev/null || true
python3 - "$zip" "${exes[@]}" README.md <<'PY'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for path in sys.argv[2:]:
        z.write(path, 'dx462tools/' + os.path.basename(path))
PY
echo "$zip"

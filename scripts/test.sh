#!/usr/bin/env bash
# Builds and runs the whole test suite twice: in the normal build, then in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the run.
#
# First it sees to what the tests need: run as root on a machine with apt-get, it installs
# the missing packages; otherwise it says what is missing. GoogleTest comes from
# libgtest-dev, or is built from /usr/src/googletest when only its sources are there. At
# the end it lists the tests that skipped themselves, and why. With CI=true the tests of
# the real SDF files (../shared/data beside the checkout) fail instead of skipping. Last, the
# Windows build, cross-compiled with MinGW-w64 and tested under Wine (scripts/test-windows.sh),
# where both are installed; skipped with a message otherwise, or failed with CI=true.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}  # JOBS=6 on a shared machine

# ---- What the tests need -----------------------------------------------------------------
# package: the check that tells it is there
needs=(
    "cmake:command -v cmake"
    "g++:command -v g++"
    "make:command -v make"
    "libgtest-dev:test -e /usr/include/gtest/gtest.h -o -e /usr/src/googletest/CMakeLists.txt"
    "python3-numpy:/usr/bin/python3 -c 'import numpy'"
    "python3-scipy:/usr/bin/python3 -c 'import scipy.io'"
    "octave:command -v octave"
    "man-db:command -v man"
    "groff-base:command -v groff"
    "chromium:command -v chromium"
    "libxml2-utils:command -v xmllint"
    "fonts-dejavu-core:test -e /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    "clang-14:command -v clang++-14"
    "libclang-rt-14-dev:ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
    "g++-mingw-w64-x86-64-posix:command -v x86_64-w64-mingw32-g++-posix"
    "wine:command -v wine"
    "wine64:command -v wine64"
)
missing=()
for need in "${needs[@]}"; do
    package=${need%%:*}
    check=${need#*:}
    if ! (eval "$check") >/dev/null 2>&1; then missing+=("$package"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "test.sh: installing ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get install -y --no-install-recommends "${missing[@]}" ||
            { apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; } ||
            echo "test.sh: apt-get failed; going on with what is installed" >&2
    else
        echo "test.sh: not installed: ${missing[*]}" >&2
        echo "test.sh: (as root with apt-get this script installs them)" >&2
    fi
fi
for tool in cmake g++; do
    command -v "$tool" >/dev/null 2>&1 || { echo "test.sh: $tool is needed to build" >&2; exit 1; }
done
if [ ! -e /usr/include/gtest/gtest.h ] && [ -e /usr/src/googletest/CMakeLists.txt ]; then
    echo "test.sh: GoogleTest is built from /usr/src/googletest"
fi
if [ ! -d "$root/../shared/data/sdf" ]; then
    if [ "${CI:-}" = true ]; then
        echo "test.sh: ../shared/data is missing: the tests of the real SDF files will fail (CI=true)" >&2
    else
        echo "test.sh: ../shared/data is missing: the tests of the real SDF files will skip" >&2
    fi
fi

# The tests that skipped themselves in the last ctest run of build dir $1, with the reason
# each gave (GoogleTest's "Skipped" note, or a script's "skipped: ..." line).
report_skips() {
    local log=$1/Testing/Temporary/LastTest.log
    [ -f "$log" ] || return 0
    awk '
        /^[0-9]+\/[0-9]+ Test: / { test = $3 }
        wantReason { reasons[$0] = reasons[$0] "\n      " test; count[$0]++; wantReason = 0 }
        /: Skipped$/ { wantReason = 1 }
        /^skipped: / { r = substr($0, 10); reasons[r] = reasons[r] "\n      " test; count[r]++ }
        END {
            for (r in count) { printf "  %d skipped: %s%s\n", count[r], r, reasons[r]; n += count[r] }
            if (n == 0) print "  none skipped"
        }' "$log"
}

# ---- The normal build ---------------------------------------------------------------------
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDX_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
echo "== build: tests that did not run"
report_skips build

# ---- The sanitizer build ------------------------------------------------------------------
export ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_leaks=1:exitcode=99
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=99
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDX_SANITIZE=ON -DDX_TESTS=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
echo "== build-sanitize: tests that did not run"
report_skips build-sanitize

# The fuzz targets and the Windows suite both run, whatever the other's outcome; a failure of
# either fails the script at its end.
failed=()

# ---- The fuzz targets ---------------------------------------------------------------------
# Every reader's libFuzzer target for FUZZ_SECONDS (default 60) from the seed corpus, under
# ASan and UBSan; a finding fails the run. Without clang-14 and its fuzzer runtime the step
# is skipped with a message, or fails under CI.
fuzz_seconds=${FUZZ_SECONDS:-60}
if command -v clang++-14 >/dev/null 2>&1 &&
    ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    echo "== fuzz targets, ${fuzz_seconds} s each"
    env -u ASAN_OPTIONS -u UBSAN_OPTIONS DX_BUILD_JOBS="$jobs" bash scripts/fuzz.sh "$fuzz_seconds" ||
        failed+=("the fuzz targets")
elif [ "${CI:-}" = true ]; then
    echo "test.sh: clang-14 with libclang-rt-14-dev is missing: the fuzz targets cannot run (CI=true)" >&2
    failed+=("the fuzz targets (not installed)")
else
    echo "== fuzz targets: skipped (clang-14 and libclang-rt-14-dev are not installed)"
fi

# ---- The Windows build under Wine ---------------------------------------------------------
# The .exe files cross-compiled with MinGW-w64 and tested under Wine: unit tests, the
# end-to-end tests, the same bytes as the Linux build, drive A: (scripts/test-windows.sh).
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 && command -v wine >/dev/null 2>&1; then
    echo "== Windows build under Wine"
    env -u ASAN_OPTIONS -u UBSAN_OPTIONS JOBS="$jobs" bash scripts/test-windows.sh </dev/null ||
        failed+=("the Windows suite")
elif [ "${CI:-}" = true ]; then
    echo "test.sh: MinGW-w64 (g++-mingw-w64-x86-64-posix) or Wine is missing: the Windows suite cannot run (CI=true)" >&2
    failed+=("the Windows suite (not installed)")
else
    echo "== Windows build under Wine: skipped (g++-mingw-w64-x86-64-posix and wine are not installed)"
fi

if [ ${#failed[@]} -gt 0 ]; then
    printf 'test.sh: failed: %s\n' "${failed[@]}" >&2
    exit 1
fi

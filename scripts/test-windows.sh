#!/usr/bin/env bash
# Cross-builds the Windows .exe files with MinGW-w64 and tests them under Wine:
#  1. the unit tests (unit_tests.exe);
#  2. the end-to-end tests of the Linux build, run against the .exe files (drive A: is a
#     1.44 MB tmpfs floppy where mounting is permitted);
#  3. byte-identical outputs and console bytes against the Linux build for the bundled
#     examples and the real SDF files in ../shared/data/sdf;
#  4. a split and merge over drive A: through the disk prompts, and a full drive A:.
# Needs: cmake, g++, g++-mingw-w64-x86-64-posix, wine. Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-${DX_JOBS:-$(nproc 2>/dev/null || echo 4)}}  # JOBS=6 on a shared machine

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-win -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build-win -j"$jobs"

# A Wine of our own in a temporary directory: its prefix, and TMPDIR, under which Wine keeps
# its server socket. The server is started persistent and Wine's helper services once, so
# that later runs neither pay for them nor find their pipes held open.
work=$(mktemp -d)
cleanup() {
    WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
    if mountpoint -q "$work/floppy" 2>/dev/null; then umount "$work/floppy" || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export TMPDIR="$work/tmp"
mkdir -p "$WINEPREFIX" "$TMPDIR"
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

failed=0
passed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
pass() { echo "$*"; passed=$((passed + 1)); }

echo "== unit tests under Wine"
if (cd "$work" && wine "$root/build-win/unit_tests.exe" </dev/null); then
    pass "unit tests under Wine: passed"
else
    fail "unit tests under Wine"
fi

# In shards side by side, but the tests that use drive A: (one link in the prefix) one
# after the other.
echo "== end-to-end tests against the .exe files"
export DX_EXE_DIR="$root/build-win" DX_EXE_RUNNER=wine
floppyTests='DskjoinFloppies.*:Workflow.*:DatexpCapture.*:DatexpWaterfall.*'
shards=$(( jobs < 6 ? jobs : 6 ))
pids=()
for ((i = 0; i < shards; i++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i "$root/build/e2e_tests" \
        --gtest_filter="-$floppyTests" </dev/null >"$work/e2e-shard$i.log" 2>&1 &
    pids+=($!)
done
for ((i = 0; i < shards; i++)); do
    if wait "${pids[$i]}"; then
        pass "end-to-end tests under Wine (shard $i): passed"
    else
        fail "end-to-end tests under Wine (shard $i)"
        grep -E '^\[  FAILED  \]' "$work/e2e-shard$i.log" || tail -n 20 "$work/e2e-shard$i.log"
    fi
    grep -E '^\[  PASSED  \]' "$work/e2e-shard$i.log" || true
done
if "$root/build/e2e_tests" --gtest_filter="$floppyTests" </dev/null; then
    pass "end-to-end tests under Wine (drive A:): passed"
else
    fail "end-to-end tests under Wine (drive A:)"
fi
unset DX_EXE_DIR DX_EXE_RUNNER

# Runs one program both ways in fresh copies of the inputs and compares console bytes,
# exit codes and every file left behind. $1 a label, $2 stdin text, $3.. the inputs, then
# "--" and the program and its arguments.
compare() {
    local label=$1 input=$2
    shift 2
    local inputs=()
    while [ "$1" != "--" ]; do inputs+=("$1"); shift; done
    shift
    local prog=$1
    shift
    local a="$work/cmp/linux" b="$work/cmp/windows"
    rm -rf "$work/cmp"
    mkdir -p "$a" "$b"
    cp -p "${inputs[@]}" "$a/"
    cp -p "${inputs[@]}" "$b/"
    local ca=0 cb=0
    (cd "$a" && printf '%s' "$input" | "$root/build/$prog" "$@" >"$work/cmp/out.linux") || ca=$?
    (cd "$b" && printf '%s' "$input" | wine "$root/build-win/$prog.exe" "$@" \
        >"$work/cmp/out.windows") || cb=$?
    if [ "$ca" != "$cb" ]; then fail "$label: exit code $ca on Linux, $cb on Windows"; return; fi
    if ! cmp -s "$work/cmp/out.linux" "$work/cmp/out.windows"; then
        fail "$label: console output differs"
        diff <(od -c "$work/cmp/out.linux") <(od -c "$work/cmp/out.windows") | head -n 10
        return
    fi
    if ! diff -r "$a" "$b" >/dev/null; then
        fail "$label: files differ"
        diff -r "$a" "$b" | head -n 5
        return
    fi
    pass "same: $label ($(ls "$a" | tr '\n' ' '))"
}

echo "== the same bytes as the Linux build"
ex="$root/examples"
compare "datexp ASCII" "" "$ex/RUN1.46D" -- datexp RUN1.46D
compare "datexp UFF" "" "$ex/RUN1.46D" -- datexp RUN1.46D /U /PResp,1,3,Ref,2,-3
compare "datexp UFF dialogue" $'HEAD 99999999999 3 BASE -70000 -3\n' "$ex/RUN1.46D" -- \
    datexp RUN1.46D /U
compare "datexp MAT" "" "$ex/RUN1.46D" -- datexp RUN1.46D /M
compare "datexp capture" "" "$ex/RUN1.46C" -- datexp RUN1.46C
compare "datexp wildcard" "" "$ex/RUN1.46D" "$ex/RUN1.46C" -- datexp "*.46?"
compare "dskjoin split" "" "$ex/RUN1.46C" -- dskjoin RUN1.46C MULTI.46C
sdf="$root/../shared/data/sdf"
if ls "$sdf"/*.DAT >/dev/null 2>&1; then
    for f in "$sdf"/*.DAT; do
        n=$(basename "$f")
        compare "trcimp $n" "" "$f" -- trcimp "$n" OUT.46D
        compare "trcimp $n, then datexp" "" "$f" -- trcimp "$n"
    done
    compare "trcimp wildcard /V" "" "$sdf"/*.DAT -- trcimp "*.DAT" /V300
else
    echo "(no SDF files in $sdf: skipped)"
fi

# Drive A: is a 1.44 MB tmpfs; a disk change is an unmount and a fresh mount.
echo "== split and merge over drive A:"
floppy="$work/floppy"
mkdir -p "$floppy"
if mount -t tmpfs -o size=1440k tmpfs "$floppy" 2>/dev/null; then
    ln -sfn "$floppy" "$WINEPREFIX/dosdevices/a:"
    big="$work/big"
    mkdir -p "$big"
    # A capture/arb file of about 3 MB: header, framed capture header, samples, end byte.
    python3 - "$big/RUN1.46C" <<'EOF'
import struct, sys
head = bytearray(24); head[0:2] = struct.pack('<h', 732); head[2] = 1; head[4] = 19
s = 0xB1
for c in head: s ^= c
data = b'DX462 Cap/Arb File\x1av1\x01\x00' + struct.pack('<I', 24) + bytes(head) + bytes([s])
data += b''.join(struct.pack('<I', (i * 2654435761) & 0xFFFFFFFF) for i in range(732 * 1024))
open(sys.argv[1], 'wb').write(data + b'\xba')
EOF
    saved="$work/disks"
    mkdir -p "$saved"
    swap() {  # saves the floppy's files as disk $1 and inserts a fresh one (or disk $2)
        if [ -n "${1:-}" ]; then mkdir -p "$saved/$1"; cp "$floppy"/* "$saved/$1/" || true; fi
        umount "$floppy"
        mount -t tmpfs -o size=1440k tmpfs "$floppy"
        if [ -n "${2:-}" ]; then cp "$saved/$2"/* "$floppy/"; fi
    }
    # The split: the estimate is answered, then each disk change after the floppy is swapped.
    (
        cd "$big"
        coproc DSK { wine "$root/build-win/dskjoin.exe" RUN1.46C A:RUN1.46C 2>&1; }
        out=""
        expect() {  # reads the program's output until it ends with $1
            local c
            while [[ "$out" != *"$1" ]]; do
                IFS= read -r -d '' -n 1 -t 60 c <&"${DSK[0]}" || { echo "$out"; return 1; }
                out+="$c"
            done
        }
        expect "Continue? (y/n) " && echo y >&"${DSK[1]}"
        expect "(number 2 )"$'\n'"Continue? (y/n) " && swap 1 && echo y >&"${DSK[1]}"
        expect "(number 3 )"$'\n'"Continue? (y/n) " && swap 2 && echo y >&"${DSK[1]}"
        wait "$DSK_PID"
        printf '%s\n' "$out" >"$work/split.out"
    ) || fail "split over drive A: (dialogue)"
    mkdir -p "$saved/3" && cp "$floppy"/* "$saved/3/" 2>/dev/null || true
    if [ "$(ls "$saved" | wc -l)" = 3 ]; then
        pass "split over drive A: three disks"
        # The merge: disk 1 is in the drive; disks 2 and 3 are inserted at the prompts.
        swap "" 1
        (
            cd "$big"
            coproc DSK { wine "$root/build-win/dskjoin.exe" A:RUN1.46C MERGED.46C 2>&1; }
            out=""
            expect() {
                local c
                while [[ "$out" != *"$1" ]]; do
                    IFS= read -r -d '' -n 1 -t 60 c <&"${DSK[0]}" || { echo "$out"; return 1; }
                    out+="$c"
                done
            }
            expect "number 2"$'\n'"Continue? (y/n) " && swap "" 2 && echo y >&"${DSK[1]}"
            expect "number 3"$'\n'"Continue? (y/n) " && swap "" 3 && echo y >&"${DSK[1]}"
            wait "$DSK_PID"
        ) || fail "merge from drive A: (dialogue)"
        if cmp -s "$big/RUN1.46C" "$big/MERGED.46C"; then
            pass "merge from drive A: gives the original back"
        else
            fail "merge from drive A: differs from the original"
        fi
    else
        fail "split over drive A: wrote $(ls "$saved" | wc -l) disks"
    fi

    # A full drive A: must be reported, never taken for success: a merge whose output does
    # not fit in the 8 KB left on the disk.
    swap
    head -c $((1474560 - 8192)) /dev/zero >"$floppy/FILLER"
    cp "$saved/1/RUN1.46C" "$big/DISK1.46C" 2>/dev/null || cp "$big/RUN1.46C" "$big/DISK1.46C"
    fullCode=0
    full=$(cd "$big" && printf 'n\n' | wine "$root/build-win/dskjoin.exe" DISK1.46C A:ONE.46C 2>&1) ||
        fullCode=$?
    if [[ "$full" == *"Process aborted"* ]] && [ "$fullCode" = 2 ] &&
        [ "$(stat -c %s "$floppy/FILLER")" = $((1474560 - 8192)) ]; then
        pass "full drive A: reported"
    else
        fail "full drive A: not reported (exit code $fullCode): ${full: -200}"
    fi
    umount "$floppy"
else
    echo "(mounting a tmpfs is not permitted: the drive A: checks are skipped)"
fi

echo "test-windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

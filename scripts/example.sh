#!/usr/bin/env bash
# Builds the programs and runs the bundled example: DSKJOIN splits examples/RUN1.46C into
# its multi-disk form in a FLOPPY directory and merges it back into one file, which must
# equal the original byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 4)" --target dskjoin >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/FLOPPY"
cp examples/RUN1.46C "$work/"
cd "$work"
echo "== split: dskjoin RUN1.46C FLOPPY/RUN1.46C"
"$root/build/dskjoin" RUN1.46C FLOPPY/RUN1.46C </dev/null
echo
echo "== merge: dskjoin FLOPPY/RUN1.46C MERGED.46C"
"$root/build/dskjoin" FLOPPY/RUN1.46C MERGED.46C </dev/null
echo
ls -l RUN1.46C FLOPPY/RUN1.46C MERGED.46C
cmp RUN1.46C MERGED.46C
echo "merged file equals the original"

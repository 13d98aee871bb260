#!/usr/bin/env bash
# Builds the programs and runs the bundled examples in a temporary directory:
#  - DATEXP exports the display file examples/RUN1.46D to ASCII (RUN1.ASC), to a universal
#    file with modal parameters (RUN1.UFF) and to a MAT file (RUN1.MAT);
#  - DSKJOIN splits the capture/arb file examples/RUN1.46C into its multi-disk form in a
#    FLOPPY directory and merges it back into one file, which must equal the original.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 4)" --target datexp dskjoin >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/RUN1.46D examples/RUN1.46C "$work/"
cd "$work"

echo "== datexp RUN1.46D                 (ASCII text)"
"$root/build/datexp" RUN1.46D </dev/null
echo
echo "== datexp RUN1.46D /U /PResp,1,3,Ref,2,-3   (universal file, dataset 58)"
"$root/build/datexp" RUN1.46D /U /PResp,1,3,Ref,2,-3 </dev/null
echo
echo "== datexp RUN1.46D /M              (MATLAB v4 MAT file)"
"$root/build/datexp" RUN1.46D /M </dev/null
echo
ls -l RUN1.ASC RUN1.UFF RUN1.MAT
echo "== first lines of RUN1.ASC"
head -n 5 RUN1.ASC

mkdir FLOPPY
echo
echo "== dskjoin RUN1.46C FLOPPY/RUN1.46C  (split)"
"$root/build/dskjoin" RUN1.46C FLOPPY/RUN1.46C </dev/null
echo
echo "== dskjoin FLOPPY/RUN1.46C MERGED.46C  (merge)"
"$root/build/dskjoin" FLOPPY/RUN1.46C MERGED.46C </dev/null
echo
cmp RUN1.46C MERGED.46C
echo "merged file equals the original"

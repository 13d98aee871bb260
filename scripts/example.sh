#!/usr/bin/env bash
# Builds the programs (GoogleTest is not needed) and runs them on the bundled examples in
# ./example-output, where the outputs stay for a look afterwards:
#  - DATEXP exports the display file examples/RUN1.46D to ASCII (RUN1.ASC), to a universal
#    file with modal parameters (RUN1.UFF), to a MAT file (RUN1.MAT) and draws it as an
#    SVG plot (RUN1.SVG, any browser opens it);
#  - DSKJOIN splits the capture/arb file examples/RUN1.46C into its multi-disk form in a
#    FLOPPY directory and merges it back into one file, which must equal the original.
# Each run starts with a fresh ./example-output.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDX_TESTS=OFF >/dev/null
cmake --build build -j"${JOBS:-$(nproc 2>/dev/null || echo 4)}" --target datexp dskjoin >/dev/null

work=$root/example-output
rm -rf "$work"
mkdir "$work"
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
echo "== datexp RUN1.46D /G              (SVG plot)"
"$root/build/datexp" RUN1.46D /G </dev/null
echo
ls -l RUN1.ASC RUN1.UFF RUN1.MAT RUN1.SVG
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
echo
echo "The outputs are in $work"

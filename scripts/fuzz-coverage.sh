#!/usr/bin/env bash
# Source coverage of the fuzz corpora: builds the fuzz targets with clang's source-based
# coverage (build-fuzz-cov), runs each target once over its corpus in build-fuzz/corpus
# (as scripts/fuzz.sh leaves it) and prints the line and region coverage of the sources
# that target reads. Usage: scripts/fuzz-coverage.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fuzz-common.sh
exec </dev/null
cxx=${CXX:-clang++-14}
ver=${cxx##*-}; case $ver in [0-9]*) suffix=-$ver ;; *) suffix= ;; esac
build=build-fuzz-cov
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DDX_FUZZ=ON -DDX_FUZZ_COVERAGE=ON -DDX_TESTS=OFF >/dev/null
cmake --build "$build" -j"${DX_BUILD_JOBS:-$(nproc 2>/dev/null || echo 4)}" >/dev/null

declare -A sources=(
  [display]="lib/files/display.cpp lib/files/export_ascii.cpp lib/files/uff.cpp lib/files/mat.cpp"
  [replace]="lib/files/replace.cpp"
  [capture]="lib/files/bufexport.cpp lib/files/capture.cpp"
  [waterfall]="lib/files/bufexport.cpp lib/files/waterfall.cpp"
  [span]="lib/io/span.cpp"
  [sdf]="trcimp/sdf.cpp"
  [trcimp]="trcimp/sdfconv.cpp trcimp/trcimp.cpp trcimp/sdf.cpp"
  [modal]="lib/files/modal.cpp"
  [arbgen_scanner]="arbgen/arbgen.cpp"
  [arbgen]="arbgen/arbgen.cpp"
  [ini]="lib/frame/frame.cpp"
  [cmdline]="lib/frame/frame.cpp"
  [numfmt]="lib/files/numfmt.cpp"
)
targets=$fuzz_targets
for t in $targets; do
  corpus=build-fuzz/corpus/$t
  [ -d "$corpus" ] || { echo "$t: no corpus" >&2; continue; }
  prof=$build/$t.profraw
  LLVM_PROFILE_FILE=$prof "$build/tests/fuzz/fuzz_$t" -runs=0 "$corpus" build-fuzz/seeds/$t \
    >"$build/$t.log" 2>&1 || true
  llvm-profdata$suffix merge -sparse "$prof" -o "$build/$t.profdata"
  files=()
  for f in ${sources[$t]}; do files+=("$PWD/$f"); done
  total=$(llvm-cov$suffix report "$build/tests/fuzz/fuzz_$t" -instr-profile="$build/$t.profdata" \
    "${files[@]}" | grep '^TOTAL')
  # TOTAL: regions, missed, cover, functions, missed, executed, lines, missed, cover, ...
  printf '%-16s lines %7s  regions %7s  (%s)\n' "$t" "$(echo "$total" | awk '{print $10}')" \
    "$(echo "$total" | awk '{print $4}')" "${sources[$t]}"
done

fuzz_remove_stale_scratch

#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs every one of them for
# SECONDS (default 60) from the seed corpus, in parallel on the machine's cores. Crashes and
# other findings are saved under build-fuzz/findings/<target>/; the run exits non-zero on
# any finding or when a target fails to run. Usage:
#   scripts/fuzz.sh [SECONDS]
# Environment: DX_FUZZ_JOBS (targets at once; default the number of cores),
# DX_FUZZ_TARGETS (a space-separated subset), DX_FUZZ_NICE (niceness, default 0),
# DX_BUILD_JOBS (parallel compiles; default the number of cores),
# CXX (the clang to use; default clang++-14, else clang++).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fuzz-common.sh
seconds=${1:-60}
case $seconds in '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;; esac
exec </dev/null

cxx=${CXX:-}
if [ -z "$cxx" ]; then
  if command -v clang++-14 >/dev/null; then cxx=clang++-14; else cxx=clang++; fi
fi
command -v "$cxx" >/dev/null || { echo "fuzz.sh: $cxx not found" >&2; exit 2; }
cores=$(nproc 2>/dev/null || echo 4)
jobs=${DX_FUZZ_JOBS:-$cores}
niceness=${DX_FUZZ_NICE:-0}
build=build-fuzz

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DDX_FUZZ=ON -DDX_TESTS=OFF >/dev/null
cmake --build "$build" -j"${DX_BUILD_JOBS:-$cores}" >/dev/null

targets=$fuzz_targets
bin=$build/tests/fuzz

# Seeds: made afresh by the project's own writers, plus the real SDF files beside the
# checkout (copied, never committed); the SDF conversion's inputs lead with a version byte.
seeds=$build/seeds
rm -rf "$seeds"
"$bin/fuzz_make_seeds" "$seeds"
mkdir -p "$seeds/sdf" "$seeds/trcimp"
for f in ../shared/data/sdf/*.DAT ../shared/data/*.DAT; do
  [ -f "$f" ] || continue
  b=$(basename "$f")
  cp "$f" "$seeds/sdf/$b"
  for v in 0 1 4; do { printf "\\$(printf %o $v)"; cat "$f"; } >"$seeds/trcimp/$v-$b"; done
done

mkdir -p "$build/findings" "$build/logs" "$build/corpus"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

run_one() {
  local t=$1
  mkdir -p "$build/corpus/$t" "$build/findings/$t" "$seeds/$t"
  nice -n "$niceness" "$bin/fuzz_$t" "$build/corpus/$t" "$seeds/$t" \
    -dict=tests/fuzz/dx.dict -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t/" </dev/null \
    >"$build/logs/$t.log" 2>&1
}

status=0
stamp=$build/logs/.started
touch "$stamp"
for t in $targets; do
  [ -x "$bin/fuzz_$t" ] || { echo "fuzz.sh: no target $t" >&2; status=1; continue; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait || true

fuzz_remove_stale_scratch

# One line per target: executions, coverage, findings.
for t in $targets; do
  log=$build/logs/$t.log
  [ -f "$log" ] || continue
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  # Findings of this run (older ones stay where they are, but do not count). An input that
  # ran longer than 10 seconds (libFuzzer's slow-unit-*) is listed, not counted: how long a
  # run takes depends on the machine's load; one beyond -timeout is a finding.
  found=$(find "$build/findings/$t" -type f -newer "$stamp" ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$build/findings/$t" -type f -newer "$stamp" -name 'slow-unit-*' | wc -l)
  grep -q '^Done [0-9]* runs' "$log" || found=$((found + 1000))
  if [ "$found" -ge 1000 ]; then note="did not finish"; else note="findings $found"; fi
  [ "$slow" -eq 0 ] || note="$note, slow inputs $slow"
  printf '%-16s executions %10s  cov %6s  ft %6s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$note"
  if [ "$found" -ne 0 ]; then
    status=1
    grep -m1 -E 'ERROR|runtime error|mismatch|deadly|timeout' "$log" | sed 's/^/    /' || true
  fi
done
[ "$status" -eq 0 ] || echo "fuzz.sh: findings or failures; see $build/findings and $build/logs" >&2
exit "$status"

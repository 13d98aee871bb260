# What scripts/fuzz.sh and scripts/fuzz-coverage.sh share; sourced, not run.

# The fuzz targets, or the subset DX_FUZZ_TARGETS names.
fuzz_targets=${DX_FUZZ_TARGETS:-"display replace capture waterfall span sdf trcimp modal arbgen_scanner arbgen ini cmdline numfmt"}

# Removes the scratch directories of targets that died on an input (a normal end removes
# its own): /dev/shm/dxfuzz-PID-* or $TMPDIR/dxfuzz-PID-* of a process that is gone.
fuzz_remove_stale_scratch() {
  local d pid
  for d in /dev/shm/dxfuzz-*-* "${TMPDIR:-/tmp}"/dxfuzz-*-*; do
    [ -d "$d" ] || continue
    pid=${d##*/dxfuzz-}
    pid=${pid%%-*}
    case $pid in '' | *[!0-9]*) continue ;; esac
    kill -0 "$pid" 2>/dev/null || rm -rf "$d" 2>/dev/null || true
  done
}

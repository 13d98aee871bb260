#!/bin/sh
# ARBGEN throughput and memory, run by hand:  bench/arbgen/run.sh [build-dir]
# The measuring is in bench.py beside this script; this makes sure its peer can run.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
if ! /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
    apt-get install -y python3-numpy
fi
exec /usr/bin/python3 "$HERE/bench.py" "$BUILD/arbgen"

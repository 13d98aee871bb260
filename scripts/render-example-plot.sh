#!/usr/bin/env bash
# Draws the bundled example display file with datexp /G and renders the SVG with headless
# chromium to docs/run1.png, the picture the README shows.
#   scripts/render-example-plot.sh [build-dir]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 4)" --target datexp >/dev/null
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
    echo "chromium not found" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/RUN1.46D "$work/"
(cd "$work" && "$root/$build/datexp" RUN1.46D /G </dev/null >/dev/null)
size=$(grep -o '<svg [^>]*' "$work/RUN1.SVG" | sed -E 's/.* width="([0-9]+)" height="([0-9]+)".*/\1,\2/')
sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
"$browser" --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars "${sandbox[@]}" --user-data-dir="$work/profile" \
    --window-size="$size" --screenshot="$work/run1.png" "file://$work/RUN1.SVG" 2>/dev/null
mkdir -p docs
cp "$work/run1.png" docs/run1.png
echo "docs/run1.png ($size)"

#!/bin/sh
# Renders every man page of the directory given with man -l, with groff's warnings on:
# a warning, or a page that renders to almost nothing, fails. Without man the test is
# skipped (exit code 77), except under CI (CI=true), where a missing man fails.
set -u
dir=$1
if ! command -v man >/dev/null 2>&1; then
    if [ "${CI:-}" = true ]; then
        echo "man is not installed (CI=true)"
        exit 1
    fi
    echo "skipped: man is not installed, so the man pages are not checked"
    exit 77
fi
status=0
count=0
for page in "$dir"/*.1; do
    [ -e "$page" ] || continue
    count=$((count + 1))
    # Two runs: the warnings alone, then the page alone (no file is written).
    err=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    out=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
    if command -v groff >/dev/null 2>&1; then
        err="$err$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
    fi
    lines=$(printf '%s\n' "$out" | wc -l)
    if [ -n "$err" ]; then
        echo "$page: warnings:"
        printf '%s\n' "$err"
        status=1
    elif [ "$lines" -lt 20 ]; then
        echo "$page: renders to $lines lines only"
        status=1
    else
        echo "$page: $lines lines, no warnings"
    fi
done
if [ "$count" -eq 0 ]; then
    echo "no man pages in $dir"
    status=1
fi
exit $status

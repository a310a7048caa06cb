#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb that it starts and ends;
# -displayfd picks a free display, so many can run side by side.
set -euo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "with-xvfb: Xvfb is not installed (Debian package xvfb); ./test.sh installs it" >&2
    exit 1
fi
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 200); do
    grep -q '^[0-9]' "$dir/display" 2>/dev/null && break
    kill -0 $xvfb 2>/dev/null || { cat "$dir/log" >&2; echo "with-xvfb: Xvfb failed to start" >&2; exit 1; }
    sleep 0.05
done
grep -q '^[0-9]' "$dir/display" || { echo "with-xvfb: Xvfb gave no display in 10 s" >&2; exit 1; }
DISPLAY=":$(head -n1 "$dir/display")" "$@"

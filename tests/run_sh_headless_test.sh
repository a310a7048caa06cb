#!/usr/bin/env bash
# ./run.sh with no display: it must build, run the viewer on a virtual X
# server, save a non-blank 600 x 600 PNG, quit the viewer and exit 0.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shot=$(mktemp -d)/headless.png
trap 'rm -rf "$(dirname "$shot")"' EXIT

output=$(env -u DISPLAY TERRAIN_SCREENSHOT="$shot" timeout 600 "$root/run.sh" 2>&1) || {
    echo "$output"; echo "FAIL: run.sh exited non-zero"; exit 1; }
grep -q "GEO27 - TK4 - Fractal Mountain" <<<"$output" || { echo "FAIL: no banner"; exit 1; }
grep -q "Saved the viewer's first frame to: $shot" <<<"$output" || { echo "FAIL: no path printed"; exit 1; }
size=$(identify -format '%wx%h' "$shot")
[ "$size" = 600x600 ] || { echo "FAIL: picture is $size"; exit 1; }
# Non-blank: a good share of lit pixels and more than a couple of colours.
lit=$(convert "$shot" -threshold 1% -format '%[fx:mean]' info:)
colours=$(identify -format '%k' "$shot")
awk -v l="$lit" 'BEGIN { exit !(l > 0.1) }' || { echo "FAIL: only $lit of the picture is lit"; exit 1; }
[ "$colours" -ge 4 ] || { echo "FAIL: only $colours colours"; exit 1; }
echo "PASS: $size, $lit lit, $colours colours"

#!/usr/bin/env bash
# ./run.sh with no display, called from another folder with a relative
# TERRAIN_SCREENSHOT: it must build, run the viewer on a virtual X server, save
# a non-blank 600 x 600 PNG at that path in the caller's folder, quit the viewer
# and exit 0. With a display where no X server answers it must say so and exit 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
caller=$(mktemp -d)
trap 'rm -rf "$caller"' EXIT
shot=$caller/pictures/headless.png

output=$(cd "$caller" && env -u DISPLAY TERRAIN_SCREENSHOT=pictures/headless.png timeout 600 "$root/run.sh" 2>&1) || {
    echo "$output"; echo "FAIL: run.sh exited non-zero"; exit 1; }
grep -q "GEO27 - TK4 - Fractal Mountain" <<<"$output" || { echo "FAIL: no banner"; exit 1; }
grep -q "Saved the viewer's first frame to: $shot" <<<"$output" || {
    echo "$output"; echo "FAIL: no picture at $shot named (a relative path is the caller's)"; exit 1; }
size=$(identify -format '%wx%h' "$shot")
[ "$size" = 600x600 ] || { echo "FAIL: picture is $size"; exit 1; }
# Non-blank: a good share of lit pixels and more than a couple of colours.
lit=$(convert "$shot" -threshold 1% -format '%[fx:mean]' info:)
colours=$(identify -format '%k' "$shot")
awk -v l="$lit" 'BEGIN { exit !(l > 0.1) }' || { echo "FAIL: only $lit of the picture is lit"; exit 1; }
[ "$colours" -ge 4 ] || { echo "FAIL: only $colours colours"; exit 1; }
echo "PASS: $size, $lit lit, $colours colours"

# A display number no Xvfb here reaches (they count up from 0).
status=0
output=$(DISPLAY=:9977 timeout 120 "$root/run.sh" 2>&1) || status=$?
[ "$status" = 1 ] || { echo "$output"; echo "FAIL: with a dead display run.sh exited $status, not 1"; exit 1; }
grep -q 'cannot open the X display ":9977"' <<<"$output" || { echo "$output"; echo "FAIL: the dead display is not named"; exit 1; }
grep -q './run.sh --headless' <<<"$output" || { echo "$output"; echo "FAIL: the headless path is not shown"; exit 1; }
echo "PASS: a dead display is named, with the headless command"

#!/usr/bin/env bash
# Writes the README's pictures to docs/: drives the real viewer on a private
# Xvfb with real key presses and drags, with the clock fixed for the viewer
# (so the same terrain every time), and saves each view as a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh g++ cmake make freeglut3-dev libglu1-mesa-dev xvfb xdotool imagemagick libfaketime

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTERRAIN_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" >/dev/null
. tools/xvfb-lib.sh

faketime_lib=$(dpkg -L libfaketime | grep '/libfaketime.so.1$' | head -n1)
viewer=""
trap '[ -n "$viewer" ] && kill "$viewer" 2>/dev/null; kill "$XVFB_PID" 2>/dev/null || true' EXIT
start_xvfb
LD_PRELOAD=$faketime_lib FAKETIME='@2026-01-01 00:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC \
    build-release/terrain-viewer >/dev/null &
viewer=$!
window=$(find_viewer_window "$viewer")
work=$(mktemp -d)
current=$work/current.png
wait_for_picture "$window" "$current"

# step XDOTOOL-ARGS...: one action that changes the picture, then its frame.
step() {
    cp "$current" "$work/previous.png"
    xdotool "$@"
    wait_for_picture "$window" "$current" "$work/previous.png"
}
save() {
    cp "$current" "docs/$1.png"
    echo "docs/$1.png"
}
repeat() {
    local n=$1
    shift
    for _ in $(seq "$n"); do step "$@"; done
}

mkdir -p docs
save mountain-level1
step key 4 && save mountain-level4
step key 6 && save mountain-level6
step key c && save mountain-level6-coloured
repeat 6 key Up && save smooth-h1.8
repeat 8 key Down && save rugged-h0.2
repeat 4 key Up
step key 4 && step key m && save landscape-level4
step key m && step key 6
# A middle-button drag gives the pointer a known last position, then a left
# drag turns and tilts and a right drag zooms in.
xdotool mousemove --window "$window" 300 299 mousedown 2 mousemove --window "$window" 300 300 mouseup 2
xdotool mousedown 1
for k in $(seq 15); do step mousemove --window "$window" $((300 + k)) 300; done
for k in $(seq 5); do step mousemove --window "$window" 315 $((300 - k)); done
xdotool mouseup 1 mousedown 3
for k in $(seq 6); do step mousemove --window "$window" 315 $((295 - k)); done
xdotool mouseup 3
save turned-zoomed

xdotool key q
wait_for_exit "$viewer"
viewer=""
rm -rf "$work"

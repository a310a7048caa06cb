#!/usr/bin/env bash
# Builds the viewer in Release and starts it; arguments go to the viewer
# (which hands them to GLUT). Without a display (no DISPLAY, as on a server
# or in a container) it runs the viewer on a virtual X server instead, saves
# its first frame as a PNG (TERRAIN_SCREENSHOT, default out/terrain-viewer.png),
# quits it with 'q' and says where the picture is.
set -euo pipefail
cd "$(dirname "$0")"

if [ -n "${DISPLAY:-}" ]; then
    tools/deps.sh g++ cmake make freeglut3-dev libglu1-mesa-dev
else
    tools/deps.sh g++ cmake make freeglut3-dev libglu1-mesa-dev xvfb xdotool imagemagick
fi

echo "Building terrain-viewer (Release)..." >&2
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTERRAIN_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" >/dev/null

if [ -n "${DISPLAY:-}" ]; then
    exec build-release/terrain-viewer "$@"
fi

echo "No display found (DISPLAY is not set): starting the viewer on a virtual X server." >&2
shot=${TERRAIN_SCREENSHOT:-$PWD/out/terrain-viewer.png}
mkdir -p "$(dirname "$shot")"
. tools/xvfb-lib.sh
viewer=""
cleanup() {
    [ -n "$viewer" ] && kill "$viewer" 2>/dev/null || true
    kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
start_xvfb
build-release/terrain-viewer "$@" &
viewer=$!
window=$(find_viewer_window "$viewer")
wait_for_picture "$window" "$shot"
xdotool windowfocus --sync "$window" key q
wait_for_exit "$viewer"
wait "$viewer" || true
viewer=""
echo
echo "Saved the viewer's first frame to: $shot"
echo "To use the viewer itself, run ./run.sh on a desktop (with a display); its controls are printed above."

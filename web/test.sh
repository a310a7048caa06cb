#!/usr/bin/env bash
# The browser version's tests: its GL layer against Mesa and its heights
# against the native build's (CTest, native), then the page in Debian's
# headless chromium against the desktop viewer, and under an input storm.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

web/build.sh --driver
tools/deps.sh g++ libgtest-dev freeglut3-dev libglu1-mesa-dev xvfb xdotool imagemagick libfaketime

# The desktop viewer the page is compared with, and terrain-export as the
# sources are now, whose JSON the worker's must equal.
if [ ! -x build/terrain-viewer ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$jobs" --target terrain-viewer >/dev/null
fi
cmake --build build -j "$jobs" --target terrain-export >/dev/null

cmake -S web/tests -B build-web-native -DWEB_BUILD_DIR="$root/build-web"
cmake --build build-web-native -j "$jobs"
ctest --test-dir build-web-native --output-on-failure -j "$jobs"

# Every web/tests/*.test.js, each in its own process, side by side; each test
# has its own time limit (web/tests/browser.js), and the whole run one of
# 30 minutes (it takes about 2 here), so a fault fails the stage, never hangs it.
TERRAIN_VIEWER="$root/build/terrain-viewer" timeout --kill-after=30s 30m node --test web/tests/*.test.js

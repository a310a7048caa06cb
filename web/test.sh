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

# The desktop viewer the page is compared with, and the command line whose
# files and statistics it must equal: built once, here, before the test
# files start side by side.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target terrain-viewer terrain-export >/dev/null

cmake -S web/tests -B build-web-native -DWEB_BUILD_DIR="$root/build-web"
cmake --build build-web-native -j "$jobs"
ctest --test-dir build-web-native --output-on-failure -j "$jobs"

# Every web/tests/*.test.js, each in its own process, side by side; each test
# has its own time limit (web/tests/browser.js), and the whole run one of
# 30 minutes (it takes about 2 here), so a fault fails the stage, never hangs it.
# The test files share one list of failures: after five, the rest stop at once,
# and the stage ends with the first reasons.
failures=$(mktemp)
trap 'rm -f "$failures"' EXIT
status=0
WEB_TEST_FAILURES="$failures" TERRAIN_VIEWER="$root/build/terrain-viewer" TERRAIN_EXPORT="$root/build/export/terrain-export" \
    timeout --kill-after=30s 30m node --test web/tests/*.test.js || status=$?
if [ -s "$failures" ]; then
    echo "web: the first browser tests that failed:" >&2
    head -n 5 "$failures" >&2
fi
exit "$status"

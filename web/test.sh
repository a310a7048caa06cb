#!/usr/bin/env bash
# The browser version's tests: its GL layer against Mesa and its heights
# against the native build's (CTest, native), then the page in Debian's
# headless chromium against the desktop viewer, and under an input storm.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

web/build.sh
command -v chromium >/dev/null 2>&1 || tools/deps.sh chromium
command -v npm >/dev/null 2>&1 || tools/deps.sh npm
tools/deps.sh g++ libgtest-dev freeglut3-dev libglu1-mesa-dev xvfb xdotool imagemagick libfaketime

# The browser driver, pinned by web/package-lock.json; it drives Debian's chromium.
if [ ! -d web/node_modules/puppeteer-core ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    echo "web: installing the browser driver (npm ci)..." >&2
    (cd web && npm ci --no-audit --no-fund) >build-web/npm.log 2>&1 ||
        { tail -n 20 build-web/npm.log >&2; echo "web: npm ci failed; see $root/build-web/npm.log" >&2; exit 1; }
fi

# The desktop viewer the page is compared with.
if [ ! -x build/terrain-viewer ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$jobs" --target terrain-viewer >/dev/null
fi

cmake -S web/tests -B build-web-native -DWEB_BUILD_DIR="$root/build-web"
cmake --build build-web-native -j "$jobs"
ctest --test-dir build-web-native --output-on-failure -j "$jobs"

TERRAIN_VIEWER="$root/build/terrain-viewer" node --test \
    web/tests/page.test.js web/tests/fidelity.test.js web/tests/stress.test.js web/tests/run_web.test.js

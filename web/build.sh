#!/usr/bin/env bash
# Builds the browser version into build-web/site/ (index.html, the page's
# modules and style, terrain-viewer.js and .wasm, the export worker's .wasm,
# the service worker: static files with relative addresses) with
# Debian's emscripten, installing it first if it is missing. With --driver,
# also readies what the tests and the benchmark drive it with: Debian's
# chromium and the browser driver pinned by web/package-lock.json.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# emscripten brings Debian's nodejs, which it runs on.
command -v emcc >/dev/null 2>&1 || tools/deps.sh emscripten
tools/deps.sh cmake make
# emcc's own JavaScript needs Debian's node modules also when another node
# comes first on PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

mkdir -p build-web
log=build-web/build.log
echo "web: building the browser version (emscripten) in build-web/..." >&2
if ! { emcmake cmake -S web -B build-web -DCMAKE_BUILD_TYPE=Release &&
       cmake --build build-web -j "$(nproc)"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "web: the build failed; the whole log is $root/$log" >&2
    exit 1
fi
echo "web: built $root/build-web/site/" >&2

if [ "${1:-}" = --driver ]; then
    command -v chromium >/dev/null 2>&1 || tools/deps.sh chromium
    command -v npm >/dev/null 2>&1 || tools/deps.sh npm
    if [ ! -d web/node_modules/puppeteer-core ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
        echo "web: installing the browser driver (npm ci)..." >&2
        (cd web && npm ci --no-audit --no-fund) >build-web/npm.log 2>&1 ||
            { tail -n 20 build-web/npm.log >&2; echo "web: npm ci failed; see $root/build-web/npm.log" >&2; exit 1; }
    fi
fi

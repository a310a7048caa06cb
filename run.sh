#!/usr/bin/env bash
# Builds the viewer in Release (build-release/) and starts it on this desktop;
# without a display, or with --headless, starts it on a private Xvfb instead,
# saves its first frame as a PNG, quits it with 'q' and says where the PNG is;
# with --web, builds the browser version into build-web/site/ and serves it.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"

usage() {
    cat <<'USAGE'
Usage: ./run.sh [--headless | --web] [--] [GLUT options...]
  (no option)   build and open the viewer on this desktop (DISPLAY); without
                a display, the same as --headless
  --headless    run it on a virtual X server (Xvfb), save its first frame as a
                PNG (TERRAIN_SCREENSHOT, default out/terrain-viewer.png; a
                relative path is taken from the current folder) and quit
  --web         build the browser version into build-web/site/ (static files)
                and serve it on http://127.0.0.1:8000/ (PORT changes the port)
                until interrupted
  --help        this text
Other arguments go to the viewer, which hands them to GLUT (e.g. -display :1).
USAGE
}

mode=desktop
[ -n "${DISPLAY:-}" ] || mode=headless
while [ $# -gt 0 ]; do
    case $1 in
        --headless) mode=headless ;;
        --web) mode=web ;;
        --help) usage; exit 0 ;;
        --) shift; break ;;
        *) break ;;
    esac
    shift
done

build() {
    local log=build-release/build.log
    mkdir -p build-release
    echo "run.sh: building terrain-viewer (Release) in build-release/..." >&2
    if ! { cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTERRAIN_BUILD_TESTS=OFF &&
           cmake --build build-release -j "$(nproc)"; } >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "run.sh: the build failed; the whole log is $PWD/$log" >&2
        exit 1
    fi
}

# The display the viewer will open: GLUT's -display option, else DISPLAY.
target_display() {
    local display=${DISPLAY:-}
    while [ $# -gt 0 ]; do
        [ "$1" = -display ] && [ $# -gt 1 ] && display=$2
        shift
    done
    echo "$display"
}

run_desktop() {
    tools/deps.sh --set viewer --set display
    local display
    display=$(target_display "$@")
    # Checked before the build, and in words a newcomer can act on: freeglut
    # alone says only "failed to open display".
    if ! xdpyinfo -display "$display" >/dev/null 2>&1; then
        cat >&2 <<MSG
run.sh: cannot open the X display "$display": no X server answers there, or it refuses this user.
  On a desktop, start ./run.sh from a terminal of that desktop, where DISPLAY is set for you.
  Without one (a server, a container, ssh without -X), run:  ./run.sh --headless
  (or unset DISPLAY): the viewer then runs on a virtual X server and its first frame is saved as a PNG.
MSG
        exit 1
    fi
    build
    exec build-release/terrain-viewer "$@"
}

run_headless() {
    tools/deps.sh --set viewer --set headless
    local shot=${TERRAIN_SCREENSHOT:-$PWD/out/terrain-viewer.png}
    [[ $shot = /* ]] || shot=$caller/$shot
    build
    echo "run.sh: no display in use: starting the viewer on a virtual X server." >&2
    mkdir -p "$(dirname "$shot")"
    . tools/xvfb-lib.sh
    viewer=""
    XVFB_PID=""
    trap '[ -n "$viewer" ] && kill "$viewer" 2>/dev/null; [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true' EXIT
    start_xvfb
    build-release/terrain-viewer "$@" &
    viewer=$!
    local window
    window=$(find_viewer_window "$viewer")
    wait_for_picture "$window" "$shot"
    xdotool windowfocus --sync "$window" key q
    wait_for_exit "$viewer"
    wait "$viewer" || true
    viewer=""
    echo
    echo "Saved the viewer's first frame to: $shot"
    echo "To use the viewer itself, run ./run.sh on a desktop (with a display); its controls are printed above."
}

run_web() {
    web/build.sh
    echo "run.sh: the page is build-web/site/; any static web host can serve that folder as it is." >&2
    exec node web/serve.js build-web/site "${PORT:-8000}"
}

case $mode in
    desktop) run_desktop "$@" ;;
    headless) run_headless "$@" ;;
    web) run_web ;;
esac

# Shell helpers for driving the viewer on a private Xvfb: sourced by run.sh,
# the gallery script and the GL tests' wrapper. Every wait has a limit and
# says what it waited for.
# shellcheck shell=bash

# start_xvfb: starts Xvfb on a free display (-displayfd picks one, so many can
# run side by side); sets XVFB_PID and DISPLAY.
start_xvfb() {
    if ! command -v Xvfb >/dev/null 2>&1; then
        echo "error: Xvfb is not installed (Debian package xvfb); ./test.sh installs it" >&2
        return 1
    fi
    local fd_file
    fd_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" 2>/dev/null &
    XVFB_PID=$!
    for _ in $(seq 200); do
        grep -q '^[0-9]' "$fd_file" && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    if ! grep -q '^[0-9]' "$fd_file"; then
        echo "error: the virtual X server (Xvfb) did not start within 10 s" >&2
        rm -f "$fd_file"
        return 1
    fi
    DISPLAY=":$(head -n1 "$fd_file")"
    export DISPLAY
    rm -f "$fd_file"
}

# find_viewer_window PID: prints the viewer's window id once it is mapped.
find_viewer_window() {
    local id
    for _ in $(seq 200); do
        kill -0 "$1" 2>/dev/null || { echo "error: the viewer exited during start-up" >&2; return 1; }
        id=$(xdotool search --onlyvisible --name '^GEO27 TK4 - Solution$' 2>/dev/null | head -n1) || true
        if [ -n "$id" ]; then
            # No window manager places it: GLUT's (-1, -1) leaves the border
            # off the screen, and a screenshot would lose a row and a column.
            xdotool windowmove --sync "$id" 20 20 windowfocus --sync "$id"
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "error: no viewer window appeared within 20 s" >&2
    return 1
}

# snapshot WINDOW FILE: the window's pixels as a PNG.
snapshot() {
    import -window "$1" "$2" 2>/dev/null
}

# wait_for_picture WINDOW FILE [PREVIOUS]: waits up to 20 s for a frame that
# is not blank and, with PREVIOUS, differs from it; leaves it in FILE.
wait_for_picture() {
    local mean
    for _ in $(seq 200); do
        if snapshot "$1" "$2"; then
            mean=$(convert "$2" -format '%[fx:mean]' info: 2>/dev/null || echo 0)
            if awk -v m="$mean" 'BEGIN { exit !(m > 0.005) }'; then
                if [ -z "${3:-}" ] || ! cmp -s <(convert "$2" rgb:-) <(convert "$3" rgb:-); then
                    return 0
                fi
            fi
        fi
        sleep 0.1
    done
    echo "error: the viewer drew no new frame within 20 s" >&2
    return 1
}

# wait_for_exit PID: waits up to 10 s for the process to end.
wait_for_exit() {
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    echo "error: the viewer did not quit within 10 s" >&2
    return 1
}

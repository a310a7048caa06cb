#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb that it starts and ends.
set -euo pipefail
. "$(dirname "$0")/../tools/xvfb-lib.sh"

XVFB_PID=""
trap '[ -n "$XVFB_PID" ] && { kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; }' EXIT
start_xvfb
"$@"

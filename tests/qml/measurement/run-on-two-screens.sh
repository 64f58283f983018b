#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own with two separate screens (two X screens, not one
# screen spread over two monitors), and stops that display afterwards.
set -euo pipefail
root=$(mktemp -d /tmp/velmira-twoscreens.XXXXXX)
fifo="$root/display"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -screen 1 1024x768x24 -dpi 96 -nolisten tcp 3>"$fifo" \
    >"$root/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
if ! read -r -t 20 number <"$fifo"; then
    echo "run-on-two-screens: Xvfb did not start; its log:" >&2
    cat "$root/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$number" "$@"

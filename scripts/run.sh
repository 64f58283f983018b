#!/usr/bin/env bash
# Sets up, builds everything and starts the program (velmira) on the current display.
# Without a display (no DISPLAY or WAYLAND_DISPLAY), it starts under a virtual one (xvfb-run), so
# that the program still runs; the engine harness for measuring without interface is
# build/tools/harness/velmira-engine. Arguments go to the program.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$top/build}

"$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-}
cmake --build "$build"

program="$build/bridge/velmira"
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
    echo "run.sh: no display; starting velmira under Xvfb" >&2
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" "$program" "$@"
fi
exec "$program" "$@"

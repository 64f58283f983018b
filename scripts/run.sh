#!/usr/bin/env bash
# Sets up, builds everything and starts the program.
# The QML interface and its entry point do not exist yet: until they do, this starts the engine
# harness, which measures the default capture device and prints one CSV line per second.
# Arguments go to the harness (./scripts/run.sh --help lists them).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$top/build}

"$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-}
cmake --build "$build"

harness="$build/tools/harness/velmira-engine"
if [[ ! -x $harness ]]; then
    echo "run.sh: the engine harness is not built yet; nothing to start." >&2
    exit 1
fi
exec "$harness" "$@"

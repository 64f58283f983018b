#!/usr/bin/env bash
# Sets up, builds and runs every test. Extra arguments go to ctest (for example: -L pulse, -R dsp).
# Starts a private PulseAudio daemon with a virtual microphone and a virtual display for the tests
# that need them, with every standard folder pointed at a temporary one, and stops them afterwards.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$top/build}

"$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-}
cmake --build "$build"

root=$(mktemp -d /tmp/velmira-tests.XXXXXX)
# shellcheck source=test-services.sh
source "$top/scripts/test-services.sh"
cleanup() {
    stop_test_services
    rm -rf "$root"
}
trap cleanup EXIT

# The tests never see the user's own folders.
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_DATA_DIRS="$root/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_DIRS"

start_test_services "$root"

cd "$build"
status=0
ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@" | tee "$root/ctest-output.txt" || status=$?
# A failing test's output is long; its failed checks, where they are, come last in one place, with
# the tests that a signal ended.
if [ "$status" -ne 0 ]; then
    echo "Failed checks:"
    "$top/scripts/failed-checks.sh" "$build" "$root/ctest-output.txt"
fi
exit "$status"

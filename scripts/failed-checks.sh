#!/usr/bin/env bash
# Prints the failed checks of a ctest run in one place: the failing lines of the tests' output
# (QtTest's FAIL! and QFATAL, the libraries' assertions and aborts, the sanitizers), then each test
# that ended without a verdict of its own (a signal, an abort, ctest's time limit) with how it ended.
#   failed-checks.sh <build folder> <ctest's output>
set -uo pipefail
build=$1
output=$2

grep -h -A2 -E '^(FAIL!|QFATAL)|Assertion .* failed|terminate called|double free|corrupted|Sanitizer' \
    "$build"/Testing/Temporary/LastTest*.log 2>/dev/null | cut -c1-400

# ctest's closing list names every failed test: "  12 - area.name (SEGFAULT)". A test that failed
# its checks is "(Failed)" and has its lines above.
sed -n '/^The following tests FAILED:/,$p' "$output" 2>/dev/null |
    sed -n -E 's/^[[:space:]]+[0-9]+ - ([^ ]+) \((.+)\)$/\1\t\2/p' |
    while IFS=$'\t' read -r name ending; do
        [[ $ending == Failed ]] || echo "$name ended: $ending"
    done
exit 0

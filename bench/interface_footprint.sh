#!/usr/bin/env bash
# Footprint of the whole program with the Measurement page shown and a measurement running.
#
# Starts a private PulseAudio daemon with the virtual microphone and an Xvfb display (the test
# services), plays a 1 kHz tone into the microphone, and starts the program's own start-up
# sequence (bench/velmira_footprint) with a root document (bench/footprint/footprint.qml) that
# sets up a venue through the context objects (venue, room, microphone sensitivity, a short room
# and console calibration), opens the program's main window and switches on the rehearsal mode,
# as a user would with the mouse. Then it reads the process's
# CPU time (/proc/PID/stat) and resident memory (/proc/PID/status) and prints:
#   - every sample: seconds since the measurement started, CPU % of one core since the last
#     sample, resident memory in MiB;
#   - the average CPU % over the measured time and the resident memory at its start and end.
#
# Usage: bench/interface_footprint.sh [seconds to measure, 60] [sample interval in seconds, 10]
#        BUILD_DIR selects the build folder (default ./build); nothing is built here.
#        FOOTPRINT_SCREENSHOTS=<folder> saves the main window on the Measurement and the Real-time
#        page there (Measurement.png, RealTime.png) after FOOTPRINT_AFTER seconds of rehearsal
#        (default 150) instead of measuring.
# Everything runs in a temporary folder with HOME and the XDG folders pointed into it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$top/build}
duration=${1:-60}
interval=${2:-10}
program="$build/bench/velmira_footprint"
if [[ ! -x $program ]]; then
    echo "interface_footprint: $program is missing; build the project with -DVELMIRA_BENCHMARKS=ON first" >&2
    exit 1
fi

root=$(mktemp -d /tmp/velmira-footprint.XXXXXX)
# shellcheck source=../scripts/test-services.sh
source "$top/scripts/test-services.sh"
tone_pid=""
program_pid=""
cleanup() {
    for pid in "$program_pid" "$tone_pid"; do
        if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    stop_test_services
    rm -rf "$root"
}
trap cleanup EXIT

# The test daemon shares its memory with the program as a desktop daemon does, through memfd
# pools that the client keeps mapped. Without them (the tests' setting, POSIX shared memory) the
# client maps and unmaps the daemon's pool for every block it reads, twenty times a second: that
# alone costs the program about 5 % of a core, which a desktop never sees.
# TEST_PULSE_MEMFD=no measures that case.
export TEST_PULSE_MEMFD=${TEST_PULSE_MEMFD:-yes}
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_DATA_DIRS="$root/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_DIRS" "$HOME/Desktop"
start_test_services "$root"

# A continuous 1 kHz tone into the virtual microphone (sox writes it for as long as pacat reads),
# over faint tones 40 dB below it in the other octave bands: the calibration the program makes
# first needs signal in every band.
( sox -D -r 48000 -c 10 -n -r 48000 -c 1 -b 16 -e signed-integer -t raw - synth 1000000 \
      sine 31 sine 63 sine 125 sine 250 sine 500 sine 1000 sine 2000 sine 4000 sine 8000 sine 16000 \
      remix 1v0.005,2v0.005,3v0.005,4v0.005,5v0.005,6v0.5,7v0.005,8v0.005,9v0.005,10v0.005 2>/dev/null \
      | pacat --playback --device=vsink --format=s16le --rate=48000 --channels=1 --raw ) &
tone_pid=$!

if [[ -n ${FOOTPRINT_SCREENSHOTS:-} ]]; then
    # Screenshots of the pages after FOOTPRINT_AFTER seconds of rehearsal instead of figures.
    mkdir -p "$FOOTPRINT_SCREENSHOTS"
    "$program" --screenshots "$(cd "$FOOTPRINT_SCREENSHOTS" && pwd)" --after "${FOOTPRINT_AFTER:-150}" \
        >"$root/program.log" 2>&1 &
    program_pid=$!
    wait "$program_pid" || true
    program_pid=""
    grep "footprint:" "$root/program.log"
    exit 0
fi
"$program" >"$root/program.log" 2>&1 &
program_pid=$!

# The root document prints "footprint: measuring" once the rehearsal measurement runs (after the
# venue's calibration, about fifteen seconds).
measuring=""
for _ in $(seq 1 900); do
    measuring=$(grep -m1 "footprint: measuring" "$root/program.log" || true)
    [[ -n $measuring ]] && break
    if ! kill -0 "$program_pid" 2>/dev/null; then
        echo "interface_footprint: the program ended early; its output:" >&2
        cat "$root/program.log" >&2
        exit 1
    fi
    sleep 0.1
done
if [[ -z $measuring ]]; then
    echo "interface_footprint: no measurement after 90 s; the program's output:" >&2
    cat "$root/program.log" >&2
    exit 1
fi
echo "${measuring#*footprint: }"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$program_pid/stat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$program_pid/status"; }
now_ns() { date +%s%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# Settle for one interval, then measure.
sleep "$interval"
start_ticks=$(cpu_ticks)
start_ns=$(now_ns)
start_rss=$(rss_kib)
last_ticks=$start_ticks
last_ns=$start_ns
printf '%8s %8s %10s\n' "seconds" "cpu_%" "rss_MiB"
printf '%8d %8s %10.1f\n' 0 "-" "$(calc "$start_rss / 1024")"
elapsed=0
while ((elapsed < duration)); do
    sleep "$interval"
    kill -0 "$program_pid" 2>/dev/null || { echo "interface_footprint: the program ended" >&2; exit 1; }
    t=$(cpu_ticks)
    n=$(now_ns)
    r=$(rss_kib)
    elapsed=$(( (n - start_ns) / 1000000000 ))
    cpu=$(calc "100 * ($t - $last_ticks) / $ticks / (($n - $last_ns) / 1000000000)")
    printf '%8d %8.2f %10.1f\n' "$elapsed" "$cpu" "$(calc "$r / 1024")"
    last_ticks=$t
    last_ns=$n
done
end_rss=$(rss_kib)
average=$(calc "100 * ($last_ticks - $start_ticks) / $ticks / (($last_ns - $start_ns) / 1000000000)")
printf 'average CPU over %d s: %.2f %% of one core\n' "$elapsed" "$average"
printf 'resident memory: %.1f MiB at the start, %.1f MiB at the end\n' \
    "$(calc "$start_rss / 1024")" "$(calc "$end_rss / 1024")"
if grep -q "error\|Error" "$root/program.log"; then
    echo "messages of the program:"
    grep "error\|Error" "$root/program.log" | sort | uniq -c | head -20
fi

#!/usr/bin/env bash
# Footprint of the whole program with the Measurement page shown and a measurement running.
#
# Starts a private PulseAudio daemon with the virtual microphone and an Xvfb display of 1920x1080
# (the test services) with a window manager on it, so that the program's window opens maximised as
# on a desktop screen of that size; plays a 1 kHz tone of changing level into the microphone, and starts the
# program's own start-up sequence (bench/velmira_footprint) with a root document
# (bench/footprint/footprint.qml) that sets up a venue through the context objects (venue, room,
# microphone sensitivity, a short room and console calibration), opens the program's main window
# and switches on the rehearsal mode (or starts a concert), as a user would with the mouse. Then it
# reads the process's CPU time (/proc/PID/stat), its resident memory (/proc/PID/status) and the
# frames its windows put on the screen, and prints:
#   - the window's size and state, as the program reports it once measuring;
#   - every sample: seconds since the measurement started, CPU % of one core since the last
#     sample, resident memory in MiB, frames drawn a second since the last sample;
#   - the average CPU % and frames a second over the measured time (and by window), the resident memory at its
#     start and end, and the CPU time of the program's threads over the measured time.
#
# Usage: bench/interface_footprint.sh [seconds to measure, 60] [sample interval in seconds, 10]
#        BUILD_DIR selects the build folder (default ./build); nothing is built here.
#        FOOTPRINT_MODE=concert records a concert instead of the rehearsal (default rehearsals).
#        FOOTPRINT_WM=no runs no window manager: the window then keeps its base size (900x550).
#        TEST_PULSE_MEMFD=no runs the daemon as the tests do (see below).
#        FOOTPRINT_KEEP=<folder> keeps the program's output and its frame times (milliseconds
#        since its start and the window's class, one line a frame) there.
#        FOOTPRINT_SCREENSHOTS=<folder> saves pictures of the whole screen there instead of
#        measuring, after FOOTPRINT_AFTER seconds of rehearsal (default 150): each page, the
#        navigation drawer, the "Information" dialog and the audience window, named
#        <scene graph back end>-<n>-<view>.png (QT_QUICK_BACKEND=software chooses the back end).
# CPU figures depend on what else the machine runs: pin the benchmark to cores nobody else uses
# (taskset -c 6,7 bench/interface_footprint.sh), run it several times and look at the load.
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
wm_pid=""
cleanup() {
    for pid in "$program_pid" "$tone_pid" "$wm_pid"; do
        if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    stop_test_services
    if [[ -n ${FOOTPRINT_KEEP:-} ]]; then
        mkdir -p "$FOOTPRINT_KEEP"
        cp "$root/program.log" "$root/frames" "$FOOTPRINT_KEEP/" 2>/dev/null || true
    fi
    rm -rf "$root"
}
trap cleanup EXIT

# The test daemon shares its memory with the program as a desktop daemon does, through memfd
# pools that the client keeps mapped. Without them (the tests' setting, POSIX shared memory) the
# client maps and unmaps the daemon's pool for the blocks it reads, which a desktop never does:
# about half a point of a core more in December 2026. TEST_PULSE_MEMFD=no measures that case.
export TEST_PULSE_MEMFD=${TEST_PULSE_MEMFD:-yes}
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_DATA_DIRS="$root/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_DIRS" "$HOME/Desktop"
start_test_services "$root"

# A window manager maximises the window as the program asks; without one it keeps its base size.
if [[ ${FOOTPRINT_WM:-yes} != no ]]; then
    if ! command -v openbox >/dev/null; then
        echo "interface_footprint: openbox is not installed (scripts/setup.sh installs it)" >&2
        exit 1
    fi
    # Its theme comes from the system's data folders, which the program's environment hides.
    XDG_DATA_DIRS=/usr/local/share:/usr/share openbox --sm-disable >"$root/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        echo "interface_footprint: the window manager did not start; its log:" >&2
        cat "$root/openbox.log" >&2
        exit 1
    fi
fi
mode=${FOOTPRINT_MODE:-rehearsals}
export FOOTPRINT_FRAMES="$root/frames"
: >"$FOOTPRINT_FRAMES"

# A continuous 1 kHz tone into the virtual microphone (sox writes it for as long as pacat reads),
# over faint tones 40 dB below it in the other octave bands: the calibration the program makes
# first needs signal in every band. Its level swells and falls by 8 dB every five seconds
# (tremolo), as music does: the fast levels shown change nearly every second, as in a venue.
( sox -D -r 48000 -c 10 -n -r 48000 -c 1 -b 16 -e signed-integer -t raw - synth 1000000 \
      sine 31 sine 63 sine 125 sine 250 sine 500 sine 1000 sine 2000 sine 4000 sine 8000 sine 16000 \
      remix 1v0.005,2v0.005,3v0.005,4v0.005,5v0.005,6v0.5,7v0.005,8v0.005,9v0.005,10v0.005 \
      tremolo 0.2 60 2>/dev/null \
      | pacat --playback --device=vsink --format=s16le --rate=48000 --channels=1 --raw ) &
tone_pid=$!

if [[ -n ${FOOTPRINT_SCREENSHOTS:-} ]]; then
    # Screenshots of the pages after FOOTPRINT_AFTER seconds of rehearsal instead of figures.
    mkdir -p "$FOOTPRINT_SCREENSHOTS"
    "$program" --mode "$mode" --screenshots "$(cd "$FOOTPRINT_SCREENSHOTS" && pwd)" \
        --after "${FOOTPRINT_AFTER:-150}" \
        >"$root/program.log" 2>&1 &
    program_pid=$!
    wait "$program_pid" || true
    program_pid=""
    grep "footprint:" "$root/program.log"
    exit 0
fi
"$program" --mode "$mode" >"$root/program.log" 2>&1 &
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
echo "program's process id: $program_pid (for a profiler)"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$program_pid/stat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$program_pid/status"; }
now_ns() { date +%s%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
frames() { wc -l <"$FOOTPRINT_FRAMES"; }
# Every thread of the program: "id name cpu-ticks" (the name may hold spaces: it is between
# parentheses in stat, the ticks are fields 14 and 15 after it).
thread_ticks() {
    local task
    for task in /proc/"$program_pid"/task/*; do
        sed -E 's/^([0-9]+) \((.*)\) (.*)$/\1 \2\t\3/' "$task/stat" 2>/dev/null \
            | awk -F'\t' '{ split($2, f, " "); print $1 "\t" f[12] + f[13] }'
    done
}

# Settle for one interval, then measure.
sleep "$interval"
thread_ticks >"$root/threads.start"
start_ticks=$(cpu_ticks)
start_ns=$(now_ns)
start_rss=$(rss_kib)
start_frames=$(frames)
last_ticks=$start_ticks
last_ns=$start_ns
last_frames=$start_frames
printf '%8s %8s %10s %10s\n' "seconds" "cpu_%" "rss_MiB" "frames/s"
printf '%8d %8s %10.1f %10s\n' 0 "-" "$(calc "$start_rss / 1024")" "-"
elapsed=0
while ((elapsed < duration)); do
    sleep "$interval"
    kill -0 "$program_pid" 2>/dev/null || { echo "interface_footprint: the program ended" >&2; exit 1; }
    t=$(cpu_ticks)
    n=$(now_ns)
    r=$(rss_kib)
    f=$(frames)
    elapsed=$(( (n - start_ns) / 1000000000 ))
    cpu=$(calc "100 * ($t - $last_ticks) / $ticks / (($n - $last_ns) / 1000000000)")
    rate=$(calc "($f - $last_frames) / (($n - $last_ns) / 1000000000)")
    printf '%8d %8.2f %10.1f %10.2f\n' "$elapsed" "$cpu" "$(calc "$r / 1024")" "$rate"
    last_ticks=$t
    last_ns=$n
    last_frames=$f
done
thread_ticks >"$root/threads.end"
end_rss=$(rss_kib)
seconds_measured=$(calc "($last_ns - $start_ns) / 1000000000")
average=$(calc "100 * ($last_ticks - $start_ticks) / $ticks / $seconds_measured")
printf 'average CPU over %d s: %.2f %% of one core\n' "$elapsed" "$average"
printf 'frames drawn: %.2f a second\n' "$(calc "($last_frames - $start_frames) / $seconds_measured")"
# By window: the main window (ApplicationWindow) and the audience window (MeasurementWidgetItem).
((last_frames > start_frames)) && sed -n "$((start_frames + 1)),${last_frames}p" "$FOOTPRINT_FRAMES" \
    | awk -v seconds="$seconds_measured" '{ sub(/_QML.*/, "", $2); n[$2]++ }
        END { for (w in n) printf "    %.2f a second by %s\n", n[w] / seconds, w }'
printf 'resident memory: %.1f MiB at the start, %.1f MiB at the end\n' \
    "$(calc "$start_rss / 1024")" "$(calc "$end_rss / 1024")"
echo "threads, % of one core over the measured time (threads of the same name added):"
awk -F'\t' -v ticks="$ticks" -v seconds="$seconds_measured" '
    NR == FNR { split($1, id, " "); start[id[1]] = $2; next }
    { split($1, id, " "); name = substr($1, length(id[1]) + 2); used[name] += $2 - start[id[1]] }
    END { for (name in used) if (used[name] > 0) printf "%8.2f  %s\n", 100 * used[name] / ticks / seconds, name }
' "$root/threads.start" "$root/threads.end" | sort -rn
if grep -q "error\|Error" "$root/program.log"; then
    echo "messages of the program:"
    grep "error\|Error" "$root/program.log" | sort | uniq -c | head -20
fi

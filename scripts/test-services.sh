# Sourced by test.sh: starts what the tests need in a private folder and stops it again.
#   start_test_services <folder>   sets XDG_RUNTIME_DIR, DISPLAY and the PulseAudio variables
#   stop_test_services             stops what was started, by PID
# Nothing is started under the user's own folders, and nothing is stopped by name.
# TEST_PULSE_MEMFD=yes lets the daemon share memory with its clients through memfd pools, as a
# desktop daemon does (the tests keep it off: POSIX shared memory, mapped anew for every block).

_pulse_pid=""
_xvfb_pid=""

_start_pulse() {
    local root=$1
    if ! command -v pulseaudio >/dev/null; then
        echo "test-services: pulseaudio is not installed" >&2
        return 1
    fi
    export PULSE_STATE_PATH="$root/pulse-state"
    export PULSE_COOKIE="$root/pulse-cookie"
    mkdir -p "$PULSE_STATE_PATH"
    # Scheduled as a desktop's audio server is (test-daemon.conf): the program under test raises
    # its own priority, and must not starve the daemon on a busy machine.
    PULSE_CONFIG="$(dirname "${BASH_SOURCE[0]}")/test-daemon.conf" \
        pulseaudio -n -F "$(dirname "${BASH_SOURCE[0]}")/test-daemon.pa" --daemonize=no --exit-idle-time=-1 \
        --system=false --enable-memfd=${TEST_PULSE_MEMFD:-no} \
        --log-target=file:"$root/pulseaudio.log" >/dev/null 2>&1 &
    _pulse_pid=$!
    local i
    for i in $(seq 1 100); do
        if pactl info >/dev/null 2>&1; then
            _report_pulse_scheduling
            return 0
        fi
        kill -0 "$_pulse_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "test-services: PulseAudio did not start; its log:" >&2
    cat "$root/pulseaudio.log" >&2 || true
    return 1
}

# What the machine granted the daemon: its main thread's nice value, its threads' policies.
_report_pulse_scheduling() {
    local nice policies
    nice=$(ps -o ni= -p "$_pulse_pid" 2>/dev/null | tr -d ' ')
    policies=$(ps -L -o cls= -p "$_pulse_pid" 2>/dev/null | sort -u | tr -d ' ' | tr '\n' ' ' | sed 's/ $//')
    echo "test-services: PulseAudio daemon at nice ${nice:-?}, scheduling policies ${policies:-?}" >&2
}

_start_xvfb() {
    local root=$1
    if ! command -v Xvfb >/dev/null; then
        echo "test-services: Xvfb is not installed" >&2
        return 1
    fi
    local fifo="$root/xvfb-display"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -dpi 96 -nolisten tcp 3>"$fifo" >"$root/xvfb.log" 2>&1 &
    _xvfb_pid=$!
    local number
    if ! read -r -t 20 number <"$fifo"; then
        echo "test-services: Xvfb did not start; its log:" >&2
        cat "$root/xvfb.log" >&2 || true
        return 1
    fi
    export DISPLAY=":$number"
}

start_test_services() {
    local root=$1
    export XDG_RUNTIME_DIR="$root/runtime"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    _start_pulse "$root" && _start_xvfb "$root"
}

stop_test_services() {
    local pid
    for pid in "$_pulse_pid" "$_xvfb_pid"; do
        if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    _pulse_pid=""
    _xvfb_pid=""
}

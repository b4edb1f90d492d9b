#!/usr/bin/env bash
# The processor time the program uses while it waits at the mode prompt: utime + stime from
# /proc/PID/stat over ten idle seconds, once with the built-in font and once with a TrueType
# font (lucon.ttf beside a copy of the executable), on a private Xvfb. The X server's time over
# the same seconds is shown too: it draws what the program asks for (the blinking cursor).
#
# Usage: bench/idle_cpu.sh [PROGRAM [TTF]] (default build/quandrelle-cypher and DejaVu Sans Mono)
set -euo pipefail
cd "$(dirname "$0")/.."
PROGRAM=$(realpath "${1:-build/quandrelle-cypher}")
TTF=${2:-/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf}
IDLE_SECONDS=10
TITLE="Quandrelle Cypher - Morvallen variation"
for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "idle_cpu: needs $tool" >&2; exit 1; }
done
[[ -x $PROGRAM ]] || { echo "idle_cpu: no program $PROGRAM" >&2; exit 1; }

T=$(mktemp -d /tmp/qc-idle.XXXXXX)
XVFB_PID= APP_PID=
cleanup() {
    [[ -z $APP_PID ]] || kill -9 "$APP_PID" 2>/dev/null || true
    [[ -z $XVFB_PID ]] || kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$T/display" 2>"$T/xvfb.log" &
XVFB_PID=$!
for ((i = 0; i < 200; i++)); do
    [[ -s $T/display ]] && break
    sleep 0.05
done
export DISPLAY=":$(head -1 "$T/display")"
TICKS=$(getconf CLK_TCK)

# utime + stime of process $1 in clock ticks (the fields after the command name in brackets).
cpu_ticks() {
    sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}

# "name ticks" of every thread of process $1; the first thread (the window's) is marked.
thread_ticks() {
    local task name
    for task in /proc/"$1"/task/*; do
        name="$(tr ' ' '_' <"$task/comm")-${task##*/}"
        [[ ${task##*/} != "$1" ]] || name+="(main)"
        printf '%s %s\n' "$name" "$(sed 's/^.*) //' "$task/stat" | awk '{print $12 + $13}')"
    done 2>/dev/null
}

# Runs the program from folder $1 and prints its and the X server's processor time while idle.
measure() {
    local folder=$1 label=$2 window program0 program1 server0 server1 size
    (cd "$folder" && exec ./program) >"$T/program.out" 2>&1 &
    APP_PID=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1)
    [[ -n $window ]] || { echo "idle_cpu: no window ($(cat "$T/program.out"))" >&2; exit 1; }
    sleep 3 # the banner drawn, the mode prompt waiting
    program0=$(cpu_ticks "$APP_PID") server0=$(cpu_ticks "$XVFB_PID")
    thread_ticks "$APP_PID" >"$T/threads0"
    sleep "$IDLE_SECONDS"
    program1=$(cpu_ticks "$APP_PID") server1=$(cpu_ticks "$XVFB_PID")
    thread_ticks "$APP_PID" >"$T/threads1"
    size=$(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    kill -9 "$APP_PID"
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
    awk -v label="$label" -v p=$((program1 - program0)) -v s=$((server1 - server0)) \
        -v hz="$TICKS" -v n="$IDLE_SECONDS" 'BEGIN {
            printf "%-22s program %6.2f s CPU in %d s (%5.2f %% of a core)   X server %6.2f s (%5.2f %%)\n",
                label, p / hz, n, 100 * p / hz / n, s / hz, 100 * s / hz / n }'
    echo "    window $size; the program's threads that ran:"
    awk -v hz="$TICKS" 'NR == FNR {before[$1] = $2; next}
        $2 - before[$1] > 0 {printf "      %-28s %6.2f s\n", $1, ($2 - before[$1]) / hz}' \
        "$T/threads0" "$T/threads1"
}

mkdir -p "$T/builtin" "$T/truetype"
cp "$PROGRAM" "$T/builtin/program"
cp "$PROGRAM" "$T/truetype/program"
cp "$TTF" "$T/truetype/lucon.ttf"
echo "Idle at the mode prompt, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), clock tick 1/$TICKS s"
measure "$T/builtin" "built-in font"
measure "$T/truetype" "TrueType (lucon.ttf)"

#!/usr/bin/env bash
# The diagnostic log in the real program: the shipped build leaves a file of the log's name
# alone, the build with the log on empties it at start-up.
source "$(dirname "$0")/lib.sh"
: "${QC_PROGRAM_DEBUG_LOG:?}"
start_display

LOG=quandrellecypherexample.debug
TITLE="Quandrelle Cypher - Morvallen variation"

# Runs the program copied into folder $1 (where its log lies) until ESC and a key end it; $2 is
# a command run once the window is there.
run_program() {
    local folder=$1 then=$2
    start "$folder/program"
    local pid=$LAST_PID w
    w=$(wait_window "$TITLE")
    xdotool windowfocus --sync "$w"
    $then "$folder"
    xdotool key Escape
    sleep 0.3
    xdotool key space
    ends_within "$pid" 50 || fail "the program in $folder did not end after ESC and a key"
    wait "$pid" || fail "the program in $folder ended with status $?"
    wait_window_gone "$w"
}

nothing() { :; }

for build in shipped logged; do
    mkdir -p "$T/$build"
    printf 'records of an earlier run\r\n' >"$T/$build/$LOG"
    touch -d '2020-01-01 00:00:00' "$T/$build/$LOG"
done
cp "$QC_PROGRAM" "$T/shipped/program"
cp "$QC_PROGRAM_DEBUG_LOG" "$T/logged/program"

run_program "$T/shipped" nothing
[[ $(cat "$T/shipped/$LOG") == $'records of an earlier run\r' ]] || fail "the shipped build changed the log"
[[ $(stat -c %Y "$T/shipped/$LOG") == $(date -d '2020-01-01 00:00:00' +%s) ]] ||
    fail "the shipped build wrote to the log"
rm "$T/shipped/$LOG"
run_program "$T/shipped" nothing
[[ ! -e $T/shipped/$LOG ]] || fail "the shipped build created a log"

run_program "$T/logged" nothing
[[ -f $T/logged/$LOG && ! -s $T/logged/$LOG ]] || fail "start-up did not empty the log"
echo "debug_log: ok"

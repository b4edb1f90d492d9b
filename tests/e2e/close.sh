#!/usr/bin/env bash
# Closing the window ends the program at once, whatever its program thread is doing: waiting
# for a key, computing, or sitting at a prompt.
source "$(dirname "$0")/lib.sh"
start_display

closes_promptly() {  # mode
    start "$QC_PROBE" "$1"
    local pid=$LAST_PID w
    w=$(wait_window "QC probe $1")
    sleep 0.2
    "$QC_SEND_CLOSE" "$w"
    ends_within "$pid" 20 || fail "closing did not end the probe in mode $1"
    wait "$pid" && status=0 || status=$?
    ((status == 0)) || fail "closing ended the probe in mode $1 with status $status"
}
closes_promptly wait
closes_promptly busy

# The program itself, at its first prompt.
mkdir -p "$T/program"
cp "$QC_PROGRAM" "$T/program/program"
start "$T/program/program"
pid=$LAST_PID
W=$(wait_window "$TITLE")
wait_until 50 shows_mode_prompt "$W" || fail "no mode prompt"
"$QC_SEND_CLOSE" "$W"
ends_within "$pid" 20 || fail "closing did not end the program at its prompt"
wait "$pid" && status=0 || status=$?
((status == 0)) || fail "closing ended the program with status $status"
echo "close: ok"

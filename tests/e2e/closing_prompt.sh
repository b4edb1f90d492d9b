#!/usr/bin/env bash
# ESC at the mode prompt brings "Press any key to continue" to row 40. A key typed within a few
# milliseconds of ESC, before the prompt can be seen, does not end the program; the first key
# once it shows does, with status 0.
# ctest timeout: 300
source "$(dirname "$0")/lib.sh"
start_display
TITLE="Quandrelle Cypher - Morvallen variation"
mkdir -p "$T/program"
cp "$QC_PROGRAM" "$T/program/program"
ulimit -c unlimited 2>/dev/null || true

prompt_or_end() {  # window pid
    shows_closing_prompt "$1" || ! kill -0 "$2" 2>/dev/null
}

for delay in 0 2 5 10 15 20 25 30 35 40 45 50; do
    start "$T/program/program"
    pid=$LAST_PID
    W=$(wait_window "$TITLE")
    xdotool windowfocus --sync "$W"
    wait_until 50 shows_mode_prompt "$W" || fail "no mode prompt (delay $delay)"
    xdotool key --delay "$delay" Escape x
    wait_until 50 prompt_or_end "$W" "$pid" || fail "the closing prompt never showed (delay $delay)"
    kill -0 "$pid" 2>/dev/null || fail "a key typed $delay ms after ESC ended the program unseen"
    sleep 0.3
    kill -0 "$pid" 2>/dev/null || fail "a key typed $delay ms after ESC ended the program"
    xdotool key space
    ends_within "$pid" 30 || fail "the key after the closing prompt did not end the program"
    wait "$pid" && status=0 || status=$?
    ((status == 0)) || fail "the closing prompt ended the program with status $status"
    wait_window_gone "$W"
done
! compgen -G "$T/program/core*" >/dev/null || fail "a core file"
echo "closing_prompt: ok"

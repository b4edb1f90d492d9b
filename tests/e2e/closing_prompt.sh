#!/usr/bin/env bash
# ESC at the mode prompt brings "Press any key to continue" to row 40. A key typed while the
# window did not show the prompt yet (the X server is asked what row 40 shows right after that
# key) does not end the program; the first key once it shows does, with status 0.
# ctest timeout: 300
source "$(dirname "$0")/lib.sh"
: "${QC_KEY_THEN_LOOK:?}"
start_display
mkdir -p "$T/program"
cp "$QC_PROGRAM" "$T/program/program"
ulimit -c unlimited 2>/dev/null || true

prompt_or_end() {  # window pid
    shows_closing_prompt "$1" || ! kill -0 "$2" 2>/dev/null
}

unseen=0
for delay in 0 1 2 3 5 8 10 15 20 25 30 40 50; do
    start "$T/program/program"
    pid=$LAST_PID
    W=$(wait_window "$TITLE")
    xdotool windowfocus --sync "$W"
    wait_until 50 shows_mode_prompt "$W" || fail "no mode prompt (delay $delay)"
    # ESC, then x after the delay; row 40's first 25 cells as they were when x came.
    seen=$("$QC_KEY_THEN_LOOK" "$W" 0 624 200 16 "$delay")
    wait_until 50 prompt_or_end "$W" "$pid" || fail "the closing prompt never showed (delay $delay)"
    if [[ $seen == blank ]]; then
        ((++unseen))
        kill -0 "$pid" 2>/dev/null ||
            fail "x, typed $delay ms after ESC before the prompt showed, ended the program"
        sleep 0.3
        kill -0 "$pid" 2>/dev/null || fail "x, typed before the prompt showed, ended the program"
    fi
    # The prompt was there when x came, which may have ended the program already.
    if kill -0 "$pid" 2>/dev/null; then
        shows_closing_prompt "$W" || fail "the program runs on without its closing prompt"
        xdotool key space
    fi
    ends_within "$pid" 30 || fail "the key after the closing prompt did not end the program"
    wait "$pid" && status=0 || status=$?
    ((status == 0)) || fail "the closing prompt ended the program with status $status"
    wait_window_gone "$W"
done
((unseen >= 3)) || fail "only $unseen keys came before the prompt showed: too few to tell"
! compgen -G "$T/program/core*" >/dev/null || fail "a core file"
echo "closing_prompt: ok ($unseen of 13 keys came before the prompt showed)"

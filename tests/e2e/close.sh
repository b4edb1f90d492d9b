#!/usr/bin/env bash
# Closing the window ends the program at once, whatever its program thread is doing: waiting
# for a key, computing, or sitting at a prompt; also when a window manager closes it. The
# closing prompt ends the program cleanly after a key.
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
TITLE="Quandrelle Cypher - Morvallen variation"
start "$T/program/program"
pid=$LAST_PID
W=$(wait_window "$TITLE")
sleep 0.3
"$QC_SEND_CLOSE" "$W"
ends_within "$pid" 20 || fail "closing did not end the program at its prompt"
wait_window_gone "$W"

# ESC at the first prompt, then the closing prompt waits for one key and the program ends.
start "$T/program/program"
pid=$LAST_PID
W=$(wait_window "$TITLE")
xdotool windowfocus --sync "$W"
sleep 0.3
xdotool key Escape
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended before the key of the closing prompt"
shot "$W" "$T/closing.png"
(($(count_colour "$T/closing.png" "#AAAAAA" 800x16+0+624) > 0)) || fail "no closing prompt on row 40"
xdotool key space
ends_within "$pid" 30 || fail "the program did not end after the closing prompt"
wait "$pid" && status=0 || status=$?
((status == 0)) || fail "the closing prompt ended the program with status $status"

# Closed while the result is being written: the temporary file beside the output goes and the
# output is not made. strace holds the write's fsync for a while, so the close lands inside it.
if start_mid_write "$T/run"; then
    probe=$LAST_PID
    W=$MID_WRITE_WINDOW
    "$QC_SEND_CLOSE" "$W"
    mid_write_ends 100 || fail "the probe did not end when closed mid-write"
    [[ $(names_in "$T/run") == $'data.bin\nout.bin.go' ]] ||
        fail "the window closing left: $(names_in "$T/run" | tr '\n' ' ')"
else
    echo "strace cannot trace here: the mid-write case was not run"
fi

# Under a window manager, closed the way a user would.
if command -v openbox >/dev/null && command -v wmctrl >/dev/null; then
    start openbox --sm-disable
    for ((i = 0; i < 100; i++)); do
        wmctrl -m >/dev/null 2>&1 && break
        sleep 0.05
    done
    start "$QC_PROBE" wait
    pid=$LAST_PID
    wait_window "QC probe wait" >/dev/null
    sleep 0.3
    wmctrl -c "QC probe wait"
    ends_within "$pid" 30 || fail "closing through the window manager did not end the probe"
else
    echo "openbox or wmctrl missing: the window-manager case was not run"
fi
echo "close: ok"

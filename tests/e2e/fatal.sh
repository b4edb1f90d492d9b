#!/usr/bin/env bash
# A fatal error shows a message box of our own, captioned, with the text; the program ends when
# it is dismissed.
source "$(dirname "$0")/lib.sh"
start_display
start "$QC_PROBE" fatal
pid=$LAST_PID
B=$(wait_window "Critical Error")
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the program ended before the message box was dismissed"
shot "$B" "$T/box.png"
# Black text on white.
(($(count_colour "$T/box.png" "#000000" "$(window_size "$B")+0+0") > 50)) || fail "no text in the box"
grep -q "Critical Error: Division by zero" "$T/program.out" || fail "stderr: $(cat "$T/program.out")"
xdotool mousemove --window "$B" 20 20 click 1
ends_within "$pid" 30 || fail "the program did not end when the box was dismissed"
wait "$pid" && status=0 || status=$?
((status != 0)) || fail "a fatal error ended the program with status 0"
wait_window_gone "$B"

# Dismissed by a key.
start "$QC_PROBE" fatal
pid=$LAST_PID
B=$(wait_window "Critical Error")
sleep 0.3
xdotool key Return
ends_within "$pid" 30 || fail "the program did not end when a key dismissed the box"
echo "fatal: ok"

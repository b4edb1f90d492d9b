#!/usr/bin/env bash
# Under a window manager, closed the way a user would: the program ends.
source "$(dirname "$0")/lib.sh"
need openbox wmctrl
start_display
start openbox --sm-disable
wait_until 50 eval "wmctrl -m >/dev/null 2>&1" || fail "openbox did not start"
start "$QC_PROBE" wait
pid=$LAST_PID
wait_window "QC probe wait" >/dev/null
sleep 0.3
wmctrl -c "QC probe wait"
ends_within "$pid" 30 || fail "closing through the window manager did not end the probe"
wait "$pid" && status=0 || status=$?
((status == 0)) || fail "closing through the window manager: status $status"
echo "close_wm: ok"

#!/usr/bin/env bash
# When the display goes away under the program, it ends at once with a failure status and one
# line on standard error, instead of leaving its program thread running on.
source "$(dirname "$0")/lib.sh"
start_display
"$QC_PROBE" wait >"$T/out" 2>"$T/err" &
pid=$!
PIDS+=("$pid")
wait_window "QC probe wait" >/dev/null
kill "$XVFB_PID"
XVFB_PID=
ends_within "$pid" 50 || fail "the program did not end when the display went away"
wait "$pid" && status=0 || status=$?
((status != 0)) || fail "status 0 after losing the display"
grep -q "connection to the display was lost" "$T/err" || fail "standard error: $(cat "$T/err")"
echo "display_lost: ok"

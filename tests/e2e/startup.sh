#!/usr/bin/env bash
# Start-up as a user meets it: an X server that resets when its last client leaves (no
# -noreset) and has no client but the program. Fifty starts in a row each open the window. On a
# display without GLX the program says so in one line and fails with status 1, without a core.
# ctest timeout: 300
source "$(dirname "$0")/lib.sh"
mkdir -p "$T/program"
cp "$QC_PROGRAM" "$T/program/program"
ulimit -c unlimited 2>/dev/null || true

for ((n = 1; n <= 50; n++)); do
    start_server
    : >"$T/program.out"
    start "$T/program/program"
    pid=$LAST_PID
    # No client of ours until the program has been connected a while: one would keep the server
    # from resetting and so hide a start-up that races a reset.
    sleep 0.3
    kill -0 "$pid" 2>/dev/null || fail "start $n: the program ended: $(cat "$T/program.out")"
    W=$(wait_window "$TITLE")
    "$QC_SEND_CLOSE" "$W"
    ends_within "$pid" 50 || fail "start $n: closing did not end the program"
    wait "$pid" && status=0 || status=$?
    ((status == 0)) || fail "start $n: status $status: $(cat "$T/program.out")"
    stop_display
done

start_server -extension GLX
cd "$T/program"
./program >"$T/out" 2>"$T/err" && status=0 || status=$?
((status == 1)) || fail "without GLX: status $status, stderr: $(cat "$T/err")"
[[ ! -s $T/out ]] || fail "without GLX: standard output: $(cat "$T/out")"
(($(wc -l <"$T/err") == 1)) || fail "without GLX: standard error is not one line: $(cat "$T/err")"
grep -q "^quandrelle-cypher: cannot open the window: .*GLX" "$T/err" || fail "without GLX: $(cat "$T/err")"
! compgen -G "$T/program/core*" >/dev/null || fail "without GLX: a core file"
echo "startup: ok"

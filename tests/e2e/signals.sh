#!/usr/bin/env bash
# Signals from outside: a termination signal ends the program as closing the window does (no
# temporary file left behind), and a pipe whose reader goes away mid-save is a failed save with
# its message, not a killed process.
source "$(dirname "$0")/lib.sh"
start_display

# At the first prompt.
mkdir -p "$T/program"
cp "$QC_PROGRAM" "$T/program/program"
start "$T/program/program"
pid=$LAST_PID
wait_window "Quandrelle Cypher - Morvallen variation" >/dev/null
kill -TERM "$pid"
ends_within "$pid" 20 || fail "SIGTERM did not end the program"
wait "$pid" && status=0 || status=$?
((status == 143)) || fail "SIGTERM ended the program with status $status"

# While the result is being written (strace holds the fsync), the temporary file goes too.
if start_mid_write "$T/run"; then
    tracer=$LAST_PID
    pkill -TERM -f "^$QC_PROBE cipher" || fail "no probe to signal"
    ends_within "$tracer" 50 || fail "the probe did not end on SIGTERM mid-write"
    ! compgen -G "$T/run/.out.bin.*.tmp" >/dev/null || fail "the temporary file outlived SIGTERM"
    [[ ! -e $T/run/out.bin ]] || fail "the output was made after SIGTERM"
else
    echo "strace cannot trace here: the mid-write case was not run"
fi

# A named pipe as output whose reader takes a little and leaves.
mkdir -p "$T/pipe"
head -c 4000000 /dev/urandom >"$T/pipe/data.bin"
mkfifo "$T/pipe/out"
start "$QC_PROBE" cipher "$T/pipe/data.bin" "$T/pipe/out"
probe=$LAST_PID
wait_window "QC probe cipher" >/dev/null
(exec 3<"$T/pipe/out"; head -c 10 <&3 >/dev/null) &
reader=$!
touch "$T/pipe/out.go"
wait_file "$T/pipe/out.status" 400
wait "$reader" || true
kill -0 "$probe" 2>/dev/null || fail "the probe died writing into a pipe whose reader left"
# The reader may leave before the save opens the pipe or during the write: either way a message.
grep -Eq '^0 Error (opening|saving) cryption output|^0 Error saving cryption into' "$T/pipe/out.status" ||
    fail "unexpected status: $(cat "$T/pipe/out.status")"
echo "signals: ok"

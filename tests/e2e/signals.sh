#!/usr/bin/env bash
# Signals from outside: a signal that ends a process by default ends the program as closing the
# window does (nothing left behind), and a pipe whose reader goes away mid-save is a failed save with
# its message, not a killed process.
source "$(dirname "$0")/lib.sh"
start_display

# At the first prompt.
mkdir -p "$T/program"
cp "$QC_PROGRAM" "$T/program/program"
start "$T/program/program"
pid=$LAST_PID
wait_window "$TITLE" >/dev/null
kill -TERM "$pid"
ends_within "$pid" 20 || fail "SIGTERM did not end the program"
wait "$pid" && status=0 || status=$?
((status == 143)) || fail "SIGTERM ended the program with status $status"

# While the result is being written (strace holds the fsync), a signal that ends the process by
# default ends it as closing the window does: with the signal's status, the old output as it was
# and nothing beside it. kill -9 cannot be caught, and leaves nothing either.
if strace -f -o /dev/null true 2>/dev/null; then
    for signal in TERM QUIT USR1 ALRM KILL; do
        run="$T/run-$signal"
        mkdir -p "$run"
        echo "the old output" >"$run/out.bin"
        start_mid_write "$run"
        probe=$LAST_PID
        kill -"$signal" "$probe"
        mid_write_ends 100 || fail "the probe did not end on SIG$signal mid-write"
        wait "$probe" && status=0 || status=$?
        ((status == 128 + $(kill -l "$signal"))) || fail "SIG$signal ended the probe with status $status"
        [[ $(names_in "$run") == $'data.bin\nout.bin\nout.bin.go' ]] ||
            fail "SIG$signal mid-write left: $(names_in "$run" | tr '\n' ' ')"
        [[ $(cat "$run/out.bin") == "the old output" ]] || fail "SIG$signal changed the old output"
    done
else
    echo "strace cannot trace here: the mid-write cases were not run"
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

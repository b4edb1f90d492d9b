#!/usr/bin/env bash
# A file-size limit (ulimit -f) does not kill the program: SIGXFSZ is ignored from start-up on,
# so the save fails with the disk-full message, the old output stays as it was and nothing is
# left beside it.
source "$(dirname "$0")/lib.sh"
start_display

# Without SIGXFSZ at its default here, the check would prove nothing.
(ulimit -f 1; head -c 5000 /dev/zero >"$T/limit-check") 2>/dev/null && status=0 || status=$?
((status == 128 + 25)) || { echo "SIGXFSZ is not at its default in this shell (status $status): skipped"; exit 77; }

for case in replace new; do
    run="$T/$case"
    mkdir -p "$run"
    head -c 1000000 /dev/urandom >"$run/data.bin"
    [[ $case == replace ]] && echo "the old output" >"$run/out.bin"
    # The limit only for the probe, with SIGXFSZ at its default as a shell leaves it.
    start bash -c 'trap - XFSZ; ulimit -f 200; exec "$@"' limit "$QC_PROBE" cipher "$run/data.bin" "$run/out.bin"
    probe=$LAST_PID
    wait_window "QC probe cipher" >/dev/null
    wait_file "$run/out.bin.tid"
    rm "$run/out.bin.tid"
    touch "$run/out.bin.go"
    wait_file "$run/out.bin.status" 400
    kill -0 "$probe" 2>/dev/null || fail "the file-size limit killed the probe ($case)"
    expected="0 Error saving cryption into output file, '$run/out.bin': Err #61: Disk full (There is no free space left on the disk.)"
    [[ $(cat "$run/out.bin.status") == "$expected" ]] || fail "unexpected status ($case): $(cat "$run/out.bin.status")"
    if [[ $case == replace ]]; then
        [[ $(cat "$run/out.bin") == "the old output" ]] || fail "the old output changed"
        [[ $(names_in "$run") == $'data.bin\nout.bin\nout.bin.go\nout.bin.status' ]] || fail "left: $(names_in "$run" | tr '\n' ' ')"
    else
        [[ $(names_in "$run") == $'data.bin\nout.bin.go\nout.bin.status' ]] || fail "left: $(names_in "$run" | tr '\n' ' ')"
    fi
    kill "$probe"
    wait "$probe" 2>/dev/null || true
done
echo "output_limits: ok"

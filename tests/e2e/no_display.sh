#!/usr/bin/env bash
# Without a display the program says so in one line and fails.
source "$(dirname "$0")/lib.sh"
for display in unset ":987"; do
    if [[ $display == unset ]]; then
        env -u DISPLAY timeout 10 "$QC_PROGRAM" >"$T/out" 2>"$T/err" && status=0 || status=$?
    else
        DISPLAY=$display timeout 10 "$QC_PROGRAM" >"$T/out" 2>"$T/err" && status=0 || status=$?
    fi
    ((status != 0 && status != 124)) || fail "status $status with DISPLAY $display"
    [[ ! -s $T/out ]] || fail "standard output: $(cat "$T/out")"
    (($(wc -l <"$T/err") == 1)) || fail "standard error is not one line: $(cat "$T/err")"
    grep -qi "display" "$T/err" || fail "standard error: $(cat "$T/err")"
done
echo "no_display: ok"

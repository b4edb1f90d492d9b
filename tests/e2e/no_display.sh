#!/usr/bin/env bash
# Without a display the program says so in one clear line and fails with status 1, without a
# signal or a core.
source "$(dirname "$0")/lib.sh"
mkdir -p "$T/program"
cp "$QC_PROGRAM" "$T/program/program"
ulimit -c unlimited 2>/dev/null || true
cd "$T/program"
while read -r display message; do
    if [[ $display == unset ]]; then
        env -u DISPLAY timeout 10 ./program >"$T/out" 2>"$T/err" && status=0 || status=$?
    else
        DISPLAY=$display timeout 10 ./program >"$T/out" 2>"$T/err" && status=0 || status=$?
    fi
    ((status == 1)) || fail "status $status with DISPLAY $display: $(cat "$T/err")"
    [[ ! -s $T/out ]] || fail "standard output: $(cat "$T/out")"
    [[ $(cat "$T/err") == "quandrelle-cypher: $message" ]] || fail "standard error: $(cat "$T/err")"
    ! compgen -G "$T/program/core*" >/dev/null || fail "a core file with DISPLAY $display"
done <<'CASES'
unset no X display (DISPLAY is not set)
:987 cannot open the X display :987
CASES
echo "no_display: ok"

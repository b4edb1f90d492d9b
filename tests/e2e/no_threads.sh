#!/usr/bin/env bash
# A system that refuses threads. Without the key reader's or the program's own thread the
# program says so in one line and ends with status 1, without a signal or a core. With only
# those two, it still does its job: the alert tone stays silent, the clipboard gives nothing,
# and a request made on the program's thread alone decrypts back to the data.
# ctest timeout: 180
source "$(dirname "$0")/lib.sh"
need python3 xdotool
: "${QC_REFUSE_THREADS:?}"
start_display
mkdir -p "$T/program"
cp "$QC_PROGRAM" "$T/program/program"
ulimit -c unlimited 2>/dev/null || true

for allowed in 0 1; do
    (cd "$T/program" && QC_ALLOW_STD_THREADS=$allowed LD_PRELOAD=$QC_REFUSE_THREADS \
        timeout 20 ./program >"$T/out" 2>"$T/err") && status=0 || status=$?
    ((status == 1)) || fail "status $status with $allowed threads allowed: $(cat "$T/err")"
    [[ $(cat "$T/err") == "quandrelle-cypher: cannot start a thread (the system refused one)" ]] ||
        fail "standard error with $allowed threads allowed: $(cat "$T/err")"
    [[ ! -s $T/out ]] || fail "standard output: $(cat "$T/out")"
    ! compgen -G "$T/program/core*" >/dev/null || fail "a core file with $allowed threads allowed"
done

# Large enough for the parallel read and the workers, which are refused too.
head -c $((9 * 1024 * 1024)) /dev/urandom >"$T/program/data.bin"
export QC_ALLOW_STD_THREADS=2 LD_PRELOAD=$QC_REFUSE_THREADS
start_program
unset QC_ALLOW_STD_THREADS LD_PRELOAD
wait_last_row "$W" "$S" "$MODE" 41
answer x # not a mode: the alert tone, which has no thread to sound in
wait_last_row "$W" "$S" "$MODE" 41
answer e
wait_last_row "$W" "$S" "$KEY" 13
send_keys ctrl+v # no clipboard: nothing is pasted
wait_last_row "$W" "$S" "$KEY" 13
answer "a key for a system without threads"
wait_last_row "$W" "$S" "$DATA" 34
answer data.bin
wait_last_row "$W" "$S" "$OUT data.quandrelle" 33
answer ""
wait_last_row "$W" "$S" "$MODE" 41
expect_row "$S" $((ROW - 5)) "File Encrypted."
answer d
wait_last_row "$W" "$S" "$KEY" 13
answer "a key for a system without threads"
wait_last_row "$W" "$S" "$DATA" 34
answer data.quandrelle
wait_last_row "$W" "$S" "$OUT data.decrypted" 32
send_keys ctrl+x
answer back.bin
wait_last_row "$W" "$S" "$MODE" 41
expect_row "$S" $((ROW - 5)) "File Decrypted."
! cmp -s "$T/program/data.quandrelle" "$T/program/data.bin" || fail "encryption changed nothing"
cmp -s "$T/program/back.bin" "$T/program/data.bin" || fail "decryption did not restore the data"
quit_program
echo "no_threads: ok"

#!/usr/bin/env bash
# The diagnostic log in the real program: the shipped build leaves a file of the log's name
# alone, the build with the log on empties it at start-up and logs a request; both builds write
# the same output file.
source "$(dirname "$0")/lib.sh"
: "${QC_PROGRAM_DEBUG_LOG:?}"
start_display

LOG=quandrellecypherexample.debug
TITLE="Quandrelle Cypher - Morvallen variation"

# Runs the program copied into folder $1 (where its log lies) until ESC and a key end it; $2 is
# a command run once the window is there.
run_program() {
    local folder=$1 then=$2
    start "$folder/program"
    local pid=$LAST_PID w
    w=$(wait_window "$TITLE")
    xdotool windowfocus --sync "$w"
    $then "$folder"
    xdotool key Escape
    sleep 0.3
    xdotool key space
    ends_within "$pid" 50 || fail "the program in $folder did not end after ESC and a key"
    wait "$pid" || fail "the program in $folder ended with status $?"
    wait_window_gone "$w"
}

nothing() { :; }

KEY="Top Secret Example Cypher Key"

# One request in the window: encrypting data.txt under the offered name.
encrypt() {
    local folder=$1 i w shotfile="$T/$(basename "$1").png"
    w=$(wait_window "$TITLE")
    # The mode prompt stands in row 18, after the banner and two blank lines.
    for ((i = 0; i < 30; i++)); do
        shot "$w" "$shotfile"
        (($(count_colour "$shotfile" "#AAAAAA" 160x16+0+272) > 0)) && break
        sleep 0.1
    done
    # The editor reads at most 30 keys a second from a queue of 15: type at a pace it keeps.
    xdotool type --delay 60 e
    xdotool key Return
    xdotool type --delay 60 "$KEY"
    xdotool key Return
    xdotool type --delay 60 data.txt
    xdotool key Return
    sleep 0.2
    xdotool key Return
    wait_file "$folder/data.quandrelle" 200
    for ((i = 0; i < 100; i++)); do
        [[ $(stat -c %s "$folder/data.quandrelle") == $(stat -c %s "$folder/data.txt") ]] && break
        sleep 0.05
    done
    sleep 0.5
}

for build in shipped logged; do
    mkdir -p "$T/$build"
    printf 'records of an earlier run\r\n' >"$T/$build/$LOG"
    touch -d '2020-01-01 00:00:00' "$T/$build/$LOG"
done
cp "$QC_PROGRAM" "$T/shipped/program"
cp "$QC_PROGRAM_DEBUG_LOG" "$T/logged/program"

run_program "$T/shipped" nothing
[[ $(cat "$T/shipped/$LOG") == $'records of an earlier run\r' ]] || fail "the shipped build changed the log"
[[ $(stat -c %Y "$T/shipped/$LOG") == $(date -d '2020-01-01 00:00:00' +%s) ]] ||
    fail "the shipped build wrote to the log"
rm "$T/shipped/$LOG"
run_program "$T/shipped" nothing
[[ ! -e $T/shipped/$LOG ]] || fail "the shipped build created a log"

run_program "$T/logged" nothing
[[ -f $T/logged/$LOG && ! -s $T/logged/$LOG ]] || fail "start-up did not empty the log"

for build in shipped logged; do
    awk 'BEGIN { for (i = 0; i < 300; i++) printf "record %05d: the quick brown fox\n", i }' >"$T/$build/data.txt"
done
printf 'records of an earlier run\r\n' >"$T/shipped/$LOG"
touch -d '2020-01-01 00:00:00' "$T/shipped/$LOG"
run_program "$T/shipped" encrypt
run_program "$T/logged" encrypt
cmp "$T/shipped/data.quandrelle" "$T/logged/data.quandrelle" || fail "the log changed the output"
! cmp -s "$T/shipped/data.quandrelle" "$T/shipped/data.txt" || fail "encryption changed nothing"
[[ $(cat "$T/shipped/$LOG") == $'records of an earlier run\r' ]] || fail "the shipped build changed the log"
[[ $(stat -c %Y "$T/shipped/$LOG") == $(date -d '2020-01-01 00:00:00' +%s) ]] ||
    fail "the shipped build wrote to the log"
log=$T/logged/$LOG
[[ $(head -c 22 "$log") == $'\r\nEncrypting file...\r' ]] || fail "the log starts with [$(head -c 40 "$log")]"
grep -q $'^KeyLen = 29\r$' "$log" || fail "no key length in the log"
[[ $(grep -c $'^Processing Run # ' "$log") == 29 ]] || fail "not 29 runs in the log"
[[ $(tail -n 2 "$log" | head -1) == $'File Encrypted.\r' ]] || fail "the log ends with [$(tail -n 2 "$log")]"
tail -n 1 "$log" | grep -q $'^Processing time in seconds = [0-9.]* \r$' ||
    fail "the log ends with [$(tail -n 1 "$log")]"
! grep -qi "top secret" "$log" || fail "the key is in the log"
echo "debug_log: ok"

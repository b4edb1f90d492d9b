#!/usr/bin/env bash
# The diagnostic log in the real program: the shipped build leaves a file of the log's name
# alone, the build with the log on empties it at start-up and logs a request; both builds write
# the same output file.
source "$(dirname "$0")/lib.sh"
: "${QC_PROGRAM_DEBUG_LOG:?}"
start_display

LOG=quandrellecypherexample.debug

# Runs the program copied into folder $1 (where its log lies) until ESC and a key end it; $2 is
# a command run at the first mode prompt, given the folder and the window.
run_program() {
    local folder=$1 then=$2
    start "$folder/program"
    local pid=$LAST_PID w
    w=$(wait_window "$TITLE")
    xdotool windowfocus --sync "$w"
    wait_until 50 shows_mode_prompt "$w" || fail "no mode prompt in $folder"
    $then "$folder" "$w"
    xdotool key Escape
    wait_until 50 shows_closing_prompt "$w" || fail "no closing prompt in $folder"
    xdotool key space
    ends_within "$pid" 50 || fail "the program in $folder did not end after ESC and a key"
    wait "$pid" || fail "the program in $folder ended with status $?"
    wait_window_gone "$w"
}

nothing() { :; }

# One request in the window $2: encrypting data.txt under the offered name; done once the mode
# prompt is back.
encrypt() {
    answer e
    answer "Top Secret Example Cypher Key"
    answer data.txt
    answer ""
    wait_file "$1/data.quandrelle" 200
    wait_until 50 same_size "$1/data.quandrelle" "$1/data.txt" || fail "the output in $1 is not as long as the data"
    wait_last_row "$2" "$T/screen" "$MODE_PROMPT"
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

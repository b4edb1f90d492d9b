#!/usr/bin/env bash
# The previous request's messages at the start of the next cycle, read back from the window: a
# short key's warning in two lines, a blank key's error and a long key's in light red; the
# run's report lines before them.
# Some fifty screens are read back, each taking a second or so on a busy machine.
# ctest timeout: 300
source "$(dirname "$0")/lib.sh"
need python3 xdotool xclip
start_display
start_program
P=$T/program
awk 'BEGIN { for (i = 0; i < 500; i++) printf "line %04d of the data\n", i }' >"$P/data.txt"


wait_last_row "$W" "$S" "$MODE" 41
expect_colours "$S" "$ROW" 1 40 "7777777.77.7777777.799.9.7.888.8.888877."

# A key of nine characters: the request runs and the next cycle warns, in two lines.
answer e
wait_last_row "$W" "$S" "$KEY" 13
answer "short key"
wait_last_row "$W" "$S" "$DATA" 34
answer data.txt
wait_last_row "$W" "$S" "$OUT data.quandrelle" 33
answer ""
wait_last_row "$W" "$S" "$MODE" 41
M=$ROW
expect_row "$S" $((M - 1)) ""
expect_row "$S" $((M - 2)) ""
expect_row "$S" $((M - 3)) "   processing using requested key."
expect_row "$S" $((M - 4)) "-- WARNING: Cypher Key SHOULD be at least 20 characters in length, but"
expect_colours "$S" $((M - 4)) 1 70 7
expect_colours "$S" $((M - 3)) 1 34 7
expect_row "$S" $((M - 5)) ""
expect_row "$S" $((M - 6)) ""
[[ $(screen_row "$S" $((M - 7))) =~ ^"Processing time in seconds = "[.0-9]+$ ]] ||
    fail "row $((M - 7)) reads '$(screen_row "$S" $((M - 7)))'"
expect_row "$S" $((M - 8)) "File Encrypted."
expect_row "$S" $((M - 9)) ""
action=$(screen_row "$S" $((M - 10)))
[[ $action =~ ^"Encrypting file..."(\*+)$ ]] || fail "the action line reads '$action'"
marks=${#BASH_REMATCH[1]}
expect_colours "$S" $((M - 10)) 1 18 7
expect_colours "$S" $((M - 10)) 19 "$marks" c
expect_row "$S" $((M - 11)) ""
expect_row "$S" $((M - 12)) "$OUT data.quandrelle"
expect_colours "$S" $((M - 12)) 18 15 3
[[ $(stat -c %s "$P/data.quandrelle") == $(stat -c %s "$P/data.txt") ]] || fail "data.quandrelle has the wrong size"

# A key of blanks passes the prompt; the run refuses it, leaving the output file it created
# empty, and the next cycle shows the error in light red.
answer e
wait_last_row "$W" "$S" "$KEY" 13
answer "   "
wait_last_row "$W" "$S" "$DATA" 34
answer data.txt
wait_last_row "$W" "$S" "$OUT data.quandrelle" 33
send_keys ctrl+x
answer blank.out
wait_last_row "$W" "$S" "$MODE" 41
M=$ROW
expect_row "$S" $((M - 1)) ""
expect_row "$S" $((M - 2)) ""
expect_row "$S" $((M - 3)) "Error: Cypher Key is blank."
expect_colours "$S" $((M - 3)) 1 27 c
expect_row "$S" $((M - 4)) ""
expect_row "$S" $((M - 5)) ""
expect_row "$S" $((M - 7)) "File Encrypted."
expect_row "$S" $((M - 9)) "Encrypting file..." # no run, no mark
[[ -f $P/blank.out && ! -s $P/blank.out ]] || fail "blank.out is not there empty"

# A key of 101 letters, pasted whole by answering Y to the large-paste question (the key field
# holds 86): the error wraps at its last blank before column 78, in light red.
printf '%s' ABCDEFGHIJ{,,,,,,,,,} K >"$T/long-key.txt"
set_clipboard "$T/long-key.txt"
answer e
wait_last_row "$W" "$S" "$KEY" 13
send_keys ctrl+v
wait_last_row "$W" "$S" "$KEY Accept large text paste (Y/N)?"
expect_colours "$S" "$ROW" 13 30 c
send_keys y
wait_last_row "$W" "$S" "$DATA" 34
expect_row "$S" $((ROW - 3)) "$KEY" # the field left blank
answer data.txt
wait_last_row "$W" "$S" "$OUT data.quandrelle" 33
send_keys ctrl+x
answer long.out
wait_last_row "$W" "$S" "$MODE" 41
M=$ROW
expect_row "$S" $((M - 3)) "   implementation is 100 characters)"
expect_row "$S" $((M - 4)) "Error: Cypher Key is too long. (arbitrary maximum for this program"
expect_colours "$S" $((M - 3)) 1 36 c
expect_colours "$S" $((M - 4)) 1 66 c
expect_row "$S" $((M - 5)) ""
[[ -f $P/long.out && ! -s $P/long.out ]] || fail "long.out is not there empty"

quit_program
echo "dialogue_messages: ok"

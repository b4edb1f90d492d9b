#!/usr/bin/env bash
# Requests that go wrong, read back from the window: a short key's warning and a blank key's
# error at the start of the next cycle, the overwrite question (N asks again, Y overwrites,
# ESC abandons), a new output file in a missing folder, ESC at the later prompts, and ESC at
# the mode prompt ending the program through the closing prompt.
source "$(dirname "$0")/lib.sh"
require_tools python3 xdotool xclip import
start_display

P=$T/program
mkdir -p "$P"
cp "$QC_PROGRAM" "$P/program"
awk 'BEGIN { for (i = 0; i < 500; i++) printf "line %04d of the data\n", i }' >"$P/data.txt"
start_in "$P" "$P/program"
pid=$LAST_PID
W=$(wait_window "Quandrelle Cypher - Morvallen variation")
wait_size "$W" 800x640
xdotool windowfocus --sync "$W"
S=$T/screen

MODE="Encrypt or Decrypt (E, D | ESC = Quit):"
KEY="Cypher Key:"
DATA="Data file to encrypt or decrypt:"
OUT="Output filename:"
answer() { # types $1 and Enter
    [[ -z $1 ]] || send_text "$1"
    send_keys Return
}
# Sizes of the files in the program's folder, to show that an abandoned request wrote nothing.
folder() { (cd "$P" && stat -c '%n %s %Y' * | sort); }

wait_last_row "$W" "$S" "$MODE" 41
expect_colours "$S" "$ROW" 1 40 "7777777.77.7777777.799.9.7.888.8.888877."

# 1. A key of nine characters: the request runs and the next cycle warns, in two lines.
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
cp "$P/data.quandrelle" "$T/short-key.quandrelle"

# 2. A key of blanks passes the prompt; the run refuses it, leaving the output file it created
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

# 3. The overwrite question: N brings the output prompt back with the offered name, Y (as
# "yes") overwrites.
answer e
wait_last_row "$W" "$S" "$KEY" 13
answer "top secret example cypher key"
wait_last_row "$W" "$S" "$DATA" 34
answer data.txt
wait_last_row "$W" "$S" "$OUT data.quandrelle" 33
answer ""
wait_last_row "$W" "$S" "Output file exists, do you want to overwrite?" 47
expect_row "$S" $((ROW - 1)) ""
answer n
wait_last_row "$W" "$S" "$OUT data.quandrelle" 33
expect_row "$S" $((ROW - 2)) "Output file exists, do you want to overwrite? N"
expect_colours "$S" $((ROW - 2)) 47 1 3
answer ""
wait_last_row "$W" "$S" "Output file exists, do you want to overwrite?" 47
answer yes
wait_last_row "$W" "$S" "$MODE" 41
expect_row "$S" $((ROW - 3)) "" # a good key: no message
expect_row "$S" $((ROW - 5)) "File Encrypted."
cmp -s "$P/data.quandrelle" "$T/short-key.quandrelle" && fail "Y did not overwrite data.quandrelle"
[[ $(stat -c %s "$P/data.quandrelle") == $(stat -c %s "$P/data.txt") ]] || fail "data.quandrelle has the wrong size"
cp "$P/data.quandrelle" "$T/good-key.quandrelle"

# 4. A new output file in a missing folder: a blank line, error 76's text, the prompt again;
# ESC there abandons the request and the mode prompt follows, with nothing written.
before=$(folder)
answer e
wait_last_row "$W" "$S" "$KEY" 13
send_keys Up
wait_last_row "$W" "$S" "$KEY TOP SECRET EXAMPLE CYPHER KEY" 42
send_keys Return
wait_last_row "$W" "$S" "$DATA" 34
send_keys Up Return
wait_last_row "$W" "$S" "$OUT data.quandrelle" 33
send_keys ctrl+x
answer missing/out.bin
wait_last_row "$W" "$S" "$OUT data.quandrelle" 33
expect_row "$S" $((ROW - 1)) ""
expect_row "$S" $((ROW - 2)) "Err #76: Path not found (Path is not accessable.)"
expect_colours "$S" $((ROW - 2)) 1 49 7
expect_row "$S" $((ROW - 3)) ""
expect_row "$S" $((ROW - 4)) "$OUT missing/out.bin"
send_keys Up # the rejected name is the recall text
wait_last_row "$W" "$S" "$OUT missing/out.bin" 33
send_keys Escape
wait_last_row "$W" "$S" "$MODE" 41
expect_row "$S" $((ROW - 1)) ""
expect_row "$S" $((ROW - 2)) ""
expect_row "$S" $((ROW - 3)) "$OUT missing/out.bin"
[[ ! -e $P/missing ]] || fail "the missing folder was created"

# 5. ESC at the key prompt and at the overwrite question abandon the request as well.
answer e
wait_last_row "$W" "$S" "$KEY" 13
send_keys Escape
wait_last_row "$W" "$S" "$MODE" 41
expect_row "$S" $((ROW - 1)) ""
expect_row "$S" $((ROW - 2)) ""
expect_row "$S" $((ROW - 3)) "$KEY"
answer d
wait_last_row "$W" "$S" "$KEY" 13
send_keys Up Return
wait_last_row "$W" "$S" "$DATA" 34
answer data.txt
wait_last_row "$W" "$S" "$OUT data.quandrelle" 33
answer ""
wait_last_row "$W" "$S" "Output file exists, do you want to overwrite?" 47
send_text y # typed, then taken back by ESC
send_keys Escape
wait_last_row "$W" "$S" "$MODE" 41
expect_row "$S" $((ROW - 3)) "Output file exists, do you want to overwrite? Y"
[[ $(folder) == "$before" ]] || fail "an abandoned request changed the folder:
$before
---
$(folder)"
cmp -s "$P/data.quandrelle" "$T/good-key.quandrelle" || fail "ESC at the question changed data.quandrelle"

# ESC at the mode prompt ends the program even after a mode letter was typed: the closing
# prompt on the last row, then any key.
send_text e
send_keys Escape
wait_last_row "$W" "$S" "Press any key to continue"
((ROW == 40)) || fail "the closing prompt stands in row $ROW"
send_keys x
ends_within "$pid" 50 || fail "the program did not end after ESC and a key"
wait "$pid" && status=0 || status=$?
((status == 0)) || fail "status $status"

# The key was shown, never written anywhere else.
grep -rlai "top secret example" "$P" "$T/program.out" && fail "the key was written out"
if timeout 10 xclip -selection clipboard -o 2>/dev/null | grep -qai "top secret"; then
    fail "the key is on the clipboard"
fi
echo "dialogue_requests: ok"

#!/usr/bin/env bash
# Requests that stop short of a run, read back from the window: the overwrite question (N asks
# again, Y overwrites, ESC abandons), a new output file in a missing folder (error 76), ESC at
# the later prompts abandoning the request without a trace, and ESC at the mode prompt, after a
# mode letter, ending the program through the closing prompt. The key, shown in its field, is
# written nowhere else.
# Some fifty screens are read back, each taking a second or so on a busy machine.
# ctest timeout: 300
source "$(dirname "$0")/lib.sh"
need python3 xdotool xclip
start_display
start_program
P=$T/program
awk 'BEGIN { for (i = 0; i < 500; i++) printf "line %04d of the data\n", i }' >"$P/data.txt"
head -c 300 /dev/urandom >"$P/data.quandrelle" # an earlier output, to be asked about
cp "$P/data.quandrelle" "$T/earlier.quandrelle"

# Sizes and times of the files in the program's folder, to show that an abandoned request
# wrote nothing.
folder() { (cd "$P" && stat -c '%n %s %Y' * | sort); }

wait_last_row "$W" "$S" "$MODE" 41

# The overwrite question: N brings the output prompt back with the offered name, Y (as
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
cmp -s "$P/data.quandrelle" "$T/earlier.quandrelle" && fail "Y did not overwrite data.quandrelle"
[[ $(stat -c %s "$P/data.quandrelle") == $(stat -c %s "$P/data.txt") ]] || fail "data.quandrelle has the wrong size"
cp "$P/data.quandrelle" "$T/good-key.quandrelle"

# A new output file in a missing folder: a blank line, error 76's text, the prompt again;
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

# ESC at the key prompt and at the overwrite question abandon the request as well.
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
quit_program

# The key was shown, never written anywhere else.
grep -rlai "top secret example" "$P" "$T/program.out" && fail "the key was written out"
if timeout 10 xclip -selection clipboard -o 2>/dev/null | grep -qai "top secret"; then
    fail "the key is on the clipboard"
fi
echo "dialogue_requests: ok"

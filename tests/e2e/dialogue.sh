#!/usr/bin/env bash
# The whole program driven through its window: a refused mode letter sounds the alert tone, a
# key pasted from the clipboard encrypts a file under the default output name, the recalled key
# decrypts it again, Ctrl+C copies the key field, ESC and a key end the program.
source "$(dirname "$0")/lib.sh"
start_display

mkdir -p "$T/program"
cp "$QC_PROGRAM" "$T/program/program"
awk 'BEGIN { for (i = 0; i < 3000; i++) printf "record %05d: the quick brown fox\n", i }' >"$T/program/data.txt"
wave_capture "$T/wave.conf" "$T/tone.wav"
ALSOFT_CONF="$T/wave.conf" start_in "$T" "$T/program/program"
pid=$LAST_PID
W=$(wait_window "$TITLE")
xdotool windowfocus --sync "$W"

# The mode prompt stands in row 18, after the banner and two blank lines.
S=$T/screen
wait_last_row "$W" "$S" "$MODE_PROMPT" 41
((ROW == 18)) || fail "the mode prompt stands in row $ROW"

answer x # not a mode: the alert tone, the question again
answer e
printf 'Top Secret Example Cypher Key' >"$T/key.txt"
set_clipboard "$T/key.txt"
send_keys ctrl+v
wait_last_row "$W" "$S" "Cypher Key: Top Secret Example Cypher Key" 42 # pasted: the case kept
send_keys Return
answer data.txt
answer "" # the offered name, data.quandrelle
wait_file "$T/program/data.quandrelle" 200
wait_until 50 same_size "$T/program/data.quandrelle" "$T/program/data.txt" ||
    fail "the encrypted file is not as long as the data"
! cmp -s "$T/program/data.quandrelle" "$T/program/data.txt" || fail "encryption changed nothing"
# The run's report, a blank line and the next mode prompt after two more.
wait_last_row "$W" "$S" "$MODE_PROMPT" 41
expect_row "$S" $((ROW - 3)) ""
[[ $(screen_row "$S" $((ROW - 4))) =~ ^"Processing time in seconds = "[.0-9]+$ ]] ||
    fail "row $((ROW - 4)) reads '$(screen_row "$S" $((ROW - 4)))'"
expect_row "$S" $((ROW - 5)) "File Encrypted."
[[ $(screen_row "$S" $((ROW - 7))) =~ ^"Encrypting file..."\*+$ ]] ||
    fail "row $((ROW - 7)) reads '$(screen_row "$S" $((ROW - 7)))'"
expect_row "$S" $((ROW - 9)) "Output filename: data.quandrelle"

answer d
send_keys Up # the previous key
wait_last_row "$W" "$S" "Cypher Key: Top Secret Example Cypher Key" 42
send_keys ctrl+c
wait_until 50 clipboard_holds "$T/key.txt" || fail "Ctrl+C copied '$(cat "$T/clipboard.out")'"
send_keys Return
answer data # decrypting, "data" is found as data.quandrelle
wait_last_row "$W" "$S" "Output filename: data.decrypted" 32
answer "" # the offered name, data.decrypted
wait_file "$T/program/data.decrypted" 200
wait_until 50 cmp -s "$T/program/data.decrypted" "$T/program/data.txt" ||
    fail "decryption did not restore the data"
wait_last_row "$W" "$S" "$MODE_PROMPT" 41
expect_row "$S" $((ROW - 5)) "File Decrypted."
[[ $(screen_row "$S" $((ROW - 7))) =~ ^"Decrypting file..."\*+$ ]] ||
    fail "row $((ROW - 7)) reads '$(screen_row "$S" $((ROW - 7)))'"

PROGRAM_PID=$pid
quit_program

# The refused mode letter's tone: a C of about 262 Hz in the capture.
frequency=$(sound_stat "$T/tone.wav" "Rough   frequency")
awk -v v="$frequency" 'BEGIN { exit !(v > 255 && v < 268) }' || fail "tone of $frequency Hz"
echo "dialogue: ok"

#!/usr/bin/env bash
# The whole program driven through its window: a refused mode letter sounds the alert tone, a
# key pasted from the clipboard encrypts a file under the default output name, the recalled key
# decrypts it again, Ctrl+C copies the key field, ESC and a key end the program.
source "$(dirname "$0")/lib.sh"
start_display

mkdir -p "$T/program"
cp "$QC_PROGRAM" "$T/program/program"
awk 'BEGIN { for (i = 0; i < 3000; i++) printf "record %05d: the quick brown fox\n", i }' >"$T/program/data.txt"
cat >"$T/wave.conf" <<CONF
[general]
drivers = wave
sample-type = int16
[wave]
file = $T/tone.wav
CONF
ALSOFT_CONF="$T/wave.conf" start_in "$T" "$T/program/program"
pid=$LAST_PID
W=$(wait_window "Quandrelle Cypher - Morvallen variation")
xdotool windowfocus --sync "$W"

# The mode prompt stands in row 18, after the banner and two blank lines.
S=$T/screen
wait_last_row "$W" "$S" "Encrypt or Decrypt (E, D | ESC = Quit):" 41
((ROW == 18)) || fail "the mode prompt stands in row $ROW"

# The editor reads at most 30 keys a second from a queue of 15: type at a pace it keeps up with.
typed() { xdotool type --delay 60 "$1"; }
key() {
    xdotool key "$@"
    sleep 0.1
}

typed x
key Return # not a mode: the alert tone, the question again
typed e
key Return
printf 'Top Secret Example Cypher Key' >"$T/key.txt"
start xclip -quiet -selection clipboard -i "$T/key.txt"
for ((i = 0; i < 100; i++)); do
    timeout 10 xclip -selection clipboard -o 2>/dev/null | cmp -s - "$T/key.txt" && break
    sleep 0.05
done
key ctrl+v
wait_last_row "$W" "$S" "Cypher Key: Top Secret Example Cypher Key" 42 # pasted: the case kept
key Return
typed data.txt
key Return
key Return # the offered name, data.quandrelle
wait_file "$T/program/data.quandrelle" 200
for ((i = 0; i < 100; i++)); do
    [[ $(stat -c %s "$T/program/data.quandrelle") == $(stat -c %s "$T/program/data.txt") ]] && break
    sleep 0.05
done
[[ $(stat -c %s "$T/program/data.quandrelle") == $(stat -c %s "$T/program/data.txt") ]] ||
    fail "the encrypted file is not as long as the data"
! cmp -s "$T/program/data.quandrelle" "$T/program/data.txt" || fail "encryption changed nothing"
# The run's report, a blank line and the next mode prompt after two more.
wait_last_row "$W" "$S" "Encrypt or Decrypt (E, D | ESC = Quit):" 41
expect_row "$S" $((ROW - 3)) ""
[[ $(screen_row "$S" $((ROW - 4))) =~ ^"Processing time in seconds = "[.0-9]+$ ]] ||
    fail "row $((ROW - 4)) reads '$(screen_row "$S" $((ROW - 4)))'"
expect_row "$S" $((ROW - 5)) "File Encrypted."
[[ $(screen_row "$S" $((ROW - 7))) =~ ^"Encrypting file..."\*+$ ]] ||
    fail "row $((ROW - 7)) reads '$(screen_row "$S" $((ROW - 7)))'"
expect_row "$S" $((ROW - 9)) "Output filename: data.quandrelle"

typed d
key Return
key Up # the previous key
wait_last_row "$W" "$S" "Cypher Key: Top Secret Example Cypher Key" 42
key ctrl+c
for ((i = 0; i < 100; i++)); do
    timeout 10 xclip -selection clipboard -o 2>/dev/null | cmp -s - "$T/key.txt" && break
    sleep 0.05
done
timeout 10 xclip -selection clipboard -o | cmp -s - "$T/key.txt" || fail "Ctrl+C copied '$(timeout 10 xclip -selection clipboard -o)'"
key Return
typed data
key Return # decrypting, "data" is found as data.quandrelle
wait_last_row "$W" "$S" "Output filename: data.decrypted" 32
key Return # the offered name, data.decrypted
wait_file "$T/program/data.decrypted" 200
for ((i = 0; i < 100; i++)); do
    cmp -s "$T/program/data.decrypted" "$T/program/data.txt" && break
    sleep 0.05
done
cmp "$T/program/data.decrypted" "$T/program/data.txt" || fail "decryption did not restore the data"
wait_last_row "$W" "$S" "Encrypt or Decrypt (E, D | ESC = Quit):" 41
expect_row "$S" $((ROW - 5)) "File Decrypted."
[[ $(screen_row "$S" $((ROW - 7))) =~ ^"Decrypting file..."\*+$ ]] ||
    fail "row $((ROW - 7)) reads '$(screen_row "$S" $((ROW - 7)))'"

key Escape
wait_last_row "$W" "$S" "Press any key to continue"
((ROW == 40)) || fail "the closing prompt stands in row $ROW"
key space
ends_within "$pid" 50 || fail "the program did not end after ESC and a key"
wait "$pid" && status=0 || status=$?
((status == 0)) || fail "status $status"

# The refused mode letter's tone: a C of about 262 Hz in the capture.
frequency=$(sox "$T/tone.wav" -n remix 1 silence 1 0.001 1% reverse silence 1 0.001 1% reverse stat 2>&1 |
    awk '/Rough   frequency/ {print $NF}')
awk -v v="$frequency" 'BEGIN { exit !(v > 255 && v < 268) }' || fail "tone of $frequency Hz"
echo "dialogue: ok"

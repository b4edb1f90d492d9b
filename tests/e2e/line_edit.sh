#!/usr/bin/env bash
# The line editor in the program's window, driven by real key events at the data-file prompt:
# every edit is read back from the screen (the field's characters, their colours and the
# cursor), and the text the editor returned is the one the prompt then reports as missing.
# Some fifty screens are read back, each taking a second or so on a busy machine.
# ctest timeout: 300
source "$(dirname "$0")/lib.sh"
need python3 xdotool xclip
start_display

start_program

PROMPT="Data file to encrypt or decrypt:"
F=34 # the field's first column, right after the prompt and its blank
field() { # the prompt row as it must read with $1 in the field
    echo "$PROMPT${1:+ $1}"
}

wait_last_row "$W" "$S" "$MODE_PROMPT" 41
send_text e
send_keys Return
wait_last_row "$W" "$S" "Cypher Key:" 13
send_text "top secret example cypher key"
wait_last_row "$W" "$S" "Cypher Key: TOP SECRET EXAMPLE CYPHER KEY" 42
expect_colours "$S" "$ROW" 1 12 7
expect_colours "$S" "$ROW" 13 29 3 # typed in the answer colour, upper-cased
send_keys Return
wait_last_row "$W" "$S" "$PROMPT" $F

# Typing, then the cursor keys: each insertion lands at the cursor.
send_text report.txt
wait_last_row "$W" "$S" "$(field report.txt)" $((F + 10))
expect_colours "$S" "$ROW" $F 10 3
send_keys Left Left Left Left
wait_last_row "$W" "$S" "$(field report.txt)" $((F + 6))
send_text _v2
wait_last_row "$W" "$S" "$(field report_v2.txt)" $((F + 9))
send_keys Right Right
wait_last_row "$W" "$S" "$(field report_v2.txt)" $((F + 11))
send_keys Home
wait_last_row "$W" "$S" "$(field report_v2.txt)" $F
send_keys Delete Delete
wait_last_row "$W" "$S" "$(field port_v2.txt)" $F
send_keys End
wait_last_row "$W" "$S" "$(field port_v2.txt)" $((F + 11))
send_keys Right # at the end: nothing moves
send_keys BackSpace BackSpace BackSpace BackSpace
wait_last_row "$W" "$S" "$(field port_v2)" $((F + 7))
send_keys Left BackSpace
wait_last_row "$W" "$S" "$(field port_2)" $((F + 5))

# Ctrl+X clears the field and leaves the clipboard alone; Ctrl+Z brings the text back, and a
# second Ctrl+Z takes that back again.
printf 'folder/' >"$T/folder.txt"
set_clipboard "$T/folder.txt"
send_keys ctrl+x
wait_last_row "$W" "$S" "$PROMPT" $F
timeout 10 xclip -selection clipboard -o | cmp -s - "$T/folder.txt" ||
    fail "Ctrl+X changed the clipboard to '$(timeout 10 xclip -selection clipboard -o)'"
send_keys ctrl+z
wait_last_row "$W" "$S" "$(field port_2)" $((F + 6))
send_keys ctrl+z
wait_last_row "$W" "$S" "$PROMPT" $F
send_keys ctrl+z
wait_last_row "$W" "$S" "$(field port_2)" $((F + 6))

# A paste from the clipboard goes in at the cursor; its control characters are dropped.
send_keys Home ctrl+v
wait_last_row "$W" "$S" "$(field folder/port_2)" $((F + 7))
expect_colours "$S" "$ROW" $F 14 3
printf '.d\tat\r\n' >"$T/control.txt"
set_clipboard "$T/control.txt"
send_keys End ctrl+v
wait_last_row "$W" "$S" "$(field folder/port_2.dat)" $((F + 17))

# Enter returns the field as edited: the prompt names it as missing and asks again.
send_keys Return
wait_last_row "$W" "$S" "$PROMPT" $F
expect_row "$S" $((ROW - 4)) "$(field folder/port_2.dat)"
expect_row "$S" $((ROW - 3)) "File does not exist: folder/port_2.dat"
expect_row "$S" $((ROW - 2)) ""
expect_row "$S" $((ROW - 1)) "     (encrypted files default extension = '.quandrelle' and decrypted files = '.decrypted'"
expect_colours "$S" $((ROW - 1)) 1 90 6

# ArrowUp recalls the previous answer, ArrowDown the (empty) start text.
send_keys Up
wait_last_row "$W" "$S" "$(field folder/port_2.dat)" $((F + 17))
send_keys Down
wait_last_row "$W" "$S" "$PROMPT" $F

# A clipboard text longer than the room left (the field holds 65) asks first, in light red in
# place of the field; any key but Y pastes what fits.
digits=$(printf '%s' 0123456789{,,,,,,,,,})
printf '%s' "$digits" >"$T/large.txt"
set_clipboard "$T/large.txt"
send_text abc
wait_last_row "$W" "$S" "$(field abc)" $((F + 3))
send_keys ctrl+v
wait_last_row "$W" "$S" "$(field "Accept large text paste (Y/N)?")"
expect_colours "$S" "$ROW" $F 30 c
send_keys n
wait_last_row "$W" "$S" "$(field "abc${digits:0:62}")" $((F + 65))
expect_colours "$S" "$ROW" $F 65 3

# Y takes the whole clipboard text as the answer, at once and without showing it.
send_keys ctrl+x ctrl+v
wait_last_row "$W" "$S" "$(field "Accept large text paste (Y/N)?")"
send_keys y
wait_last_row "$W" "$S" "$PROMPT" $F
expect_row "$S" $((ROW - 5)) "$PROMPT"
expect_row "$S" $((ROW - 4)) "File does not exist: ${digits:0:79}"
expect_row "$S" $((ROW - 3)) "${digits:79}"

# ESC abandons the request: the mode prompt follows after the cycle's two blank lines.
send_keys Escape
wait_last_row "$W" "$S" "$MODE_PROMPT" 41
prompt_row=$ROW
for ((r = prompt_row - 2; r < prompt_row; r++)); do expect_row "$S" $r ""; done
expect_row "$S" $((prompt_row - 3)) "$PROMPT"

quit_program
echo "line_edit: ok"

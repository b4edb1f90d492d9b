#!/usr/bin/env bash
# The program's window from outside: title, size with the built-in font and with a TrueType
# font beside the executable, and the banner's glyphs and colours where they belong.
source "$(dirname "$0")/lib.sh"
start_display
TITLE="Quandrelle Cypher - Morvallen variation"

# Built-in font: a copy of the program in a folder of its own, started from elsewhere.
mkdir -p "$T/builtin" "$T/elsewhere"
cp "$QC_PROGRAM" "$T/builtin/program"
start_in "$T/elsewhere" "$T/builtin/program"
PROGRAM_PID=$LAST_PID
W=$(wait_window "$TITLE")
[[ $(xdotool getwindowname "$W") == "$TITLE" ]] || fail "title is '$(xdotool getwindowname "$W")'"
wait_size "$W" 800x640

# Waits until the banner's first row is drawn, then checks cells glyph by glyph.
for ((i = 0; i < 50; i++)); do
    shot "$W" "$T/builtin.png"
    (($(count_colour "$T/builtin.png" "#FFFFFF" 152x16+0+0) > 0)) && break
    sleep 0.1
done
check_cell() {  # row column code colour
    local x=$((($2 - 1) * 8)) y=$((($1 - 1) * 16)) got want
    got=$(cell_bits "$T/builtin.png" "$x" "$y" "$4")
    want=$(glyph_bits "$3")
    [[ $got == "$want" ]] || fail "cell $1,$2: got [$got], want code $3 in $4 [$want]"
}
check_cell 1 1 81 "#FFFFFF"   # Q, white
check_cell 1 19 32 "#FFFFFF"  # the second blank after "Cypher"
check_cell 1 20 40 "#FF5555"  # (, light red
check_cell 1 21 77 "#FF5555"  # M
check_cell 3 1 80 "#FFFF55"   # P, yellow
check_cell 5 1 84 "#AAAAAA"   # T, light grey
check_cell 13 44 34 "#AAAAAA" # the opening double quote
# Nothing of the banner's colours below row 15 but the cursor.
(($(count_colour "$T/builtin.png" "#FFFFFF" 800x384+0+256) == 0)) || fail "white below the banner"

"$QC_SEND_CLOSE" "$W"
ends_within "$PROGRAM_PID" 50 || fail "the program did not end when its window was closed"
wait_window_gone "$W"

# TrueType: DejaVu Sans Mono as lucon.ttf beside the executable.
mkdir -p "$T/truetype"
cp "$QC_PROGRAM" "$T/truetype/program"
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$T/truetype/lucon.ttf"
start_in "$T/elsewhere" "$T/truetype/program"
PROGRAM_PID=$LAST_PID
W=$(wait_window "$TITLE")
# DejaVu Sans Mono at 21 pixels advances 13 pixels a cell.
for ((i = 0; i < 100; i++)); do
    size=$(window_size "$W")
    [[ $size == 1300x* ]] && break
    sleep 0.05
done
[[ $size == 1300x* ]] || fail "TrueType window is $size, expected 1300 wide"
height=${size#*x}
((height % 40 == 0 && height >= 40 * 20 && height <= 40 * 30)) || fail "TrueType height $height"
cell=$((height / 40))
for ((i = 0; i < 50; i++)); do
    shot "$W" "$T/truetype.png"
    (($(count_colour "$T/truetype.png" "#FFFFFF" "247x${cell}+0+0") > 0)) && break
    sleep 0.1
done
# Row 1: white and light red text, antialiased (shades between the text colour and black).
(($(count_colour "$T/truetype.png" "#FFFFFF" "247x${cell}+0+0") > 20)) || fail "no white text in row 1"
(($(count_colour "$T/truetype.png" "#FF5555" "273x${cell}+260+0") > 20)) || fail "no red text in row 1"
shades=$(convert "$T/truetype.png" -crop "247x${cell}+0+0" +repage -depth 8 txt:- |
    awk 'NR > 1 && $3 != "#FFFFFF" && $3 != "#000000" {n++} END {print n + 0}')
((shades > 20)) || fail "row 1 is not antialiased"
(($(count_colour "$T/truetype.png" "#FFFF55" "507x${cell}+0+$((2 * cell))") > 20)) || fail "no yellow row 3"
(($(count_colour "$T/truetype.png" "#FFFFFF" "1300x$((cell * 3))+0+$((cell * 16))") == 0)) ||
    fail "white below the banner"
"$QC_SEND_CLOSE" "$W"
ends_within "$PROGRAM_PID" 50 || fail "the TrueType program did not end when its window was closed"
echo "window: ok"

#!/usr/bin/env bash
# The 16-colour palette, code page 437 shapes, a background colour and the blinking cursor, as
# drawn by the window with the built-in font (the probe prints known cells).
# ctest timeout: 300
source "$(dirname "$0")/lib.sh"
start_display
start "$QC_PROBE" screen
pid=$LAST_PID
W=$(wait_window "QC probe screen")
wait_size "$W" 800x640
lit_in() {  # image colour region: some pixels of that colour
    (($(count_colour "$1" "$2" "$3") > 0))
}
# The last block of row 1 is white.
shot_until 50 "$W" "$T/screen.png" lit_in "$T/screen.png" "#FFFFFF" "$(cells 1 31)" || fail "no white block"
check_cell() {  # row column code colour
    expect_cell "$T/screen.png" "$@"
}

PALETTE=(000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA
    555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF)
for k in {0..15}; do
    check_cell 1 $((2 * k + 1)) 219 "#${PALETTE[k]}"  # a full block in colour k
    check_cell 1 $((2 * k + 2)) 219 "#000000"         # the blank between: all black
done
check_cell 2 1 65 "#FFFF55"   # A
check_cell 2 2 90 "#FFFF55"   # Z
check_cell 2 3 196 "#55FF55"  # box: horizontal line
check_cell 2 4 179 "#55FF55"  # box: vertical line
check_cell 2 5 218 "#55FF55"  # box: corner
check_cell 2 6 176 "#55FF55"  # light shade
check_cell 2 7 177 "#55FF55"  # medium shade
check_cell 2 8 178 "#55FF55"  # dark shade
check_cell 2 9 1 "#FFFFFF"    # smiling face
check_cell 2 10 3 "#FFFFFF"   # heart
check_cell 2 11 130 "#FFFFFF" # e acute
check_cell 3 1 219 "#0000AA"  # a blank on blue: the whole cell blue
[[ $(pixel "$T/screen.png" 12 36) == "#000000" ]] || fail "the blue reaches into the next cell"

# The cursor stands in row 4, column 1 and blinks: some shots show it, some do not.
on=0 off=0
for ((i = 0; i < 16; i++)); do
    import -window "$W" "$T/cursor.png"
    if lit_in "$T/cursor.png" "#AAAAAA" "$(cells 4 1)"; then
        ((++on))
        bits=$(cell_bits "$T/cursor.png" 0 48 "#AAAAAA")
        [[ $bits == "00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FF" ]] || fail "cursor shape [$bits]"
    else
        ((++off))
    fi
    sleep 0.07
done
((on > 0 && off > 0)) || fail "the cursor does not blink (on $on, off $off)"
echo "screen: ok"

# The same cells with a TrueType font: code page 437 shapes drawn from the font's Unicode
# characters, in cells of the font's size.
"$QC_SEND_CLOSE" "$W"
ends_within "$pid" 50 || fail "the probe did not end when its window was closed"
wait_window_gone "$W"
start "$QC_PROBE" screen /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
W=$(wait_window "QC probe screen")
truetype_cells "$W"
cw=$CELL_W ch=$CELL_H
middle() {  # row column: the colour of that cell's middle pixel
    pixel "$T/screen-tt.png" $((($2 - 1) * cw + cw / 2)) $((($1 - 1) * ch + ch / 2))
}
middle_is() {  # row column colour
    [[ $(middle "$1" "$2") == "$3" ]]
}
shot_until 50 "$W" "$T/screen-tt.png" middle_is 1 31 "#FFFFFF" || fail "no white TrueType block"
for k in {1..15}; do  # full blocks: the middle of each cell in its colour
    middle_is 1 $((2 * k + 1)) "#${PALETTE[k]}" || fail "TrueType block $k is $(middle 1 $((2 * k + 1)))"
done
# The horizontal line of the box shapes runs through the cell (the last column may be only
# partly covered: the advance is rounded up to whole pixels); the shades are partly lit.
line=$(convert "$T/screen-tt.png" -crop "$(cells 2 3)" +repage -depth 8 txt:- |
    awk '$3 == "#55FF55" { split($1, a, /[,:]/); n[a[2]]++ } END { m = 0; for (y in n) if (n[y] > m) m = n[y]; print m }')
((line >= cw - 1)) || fail "the TrueType horizontal line covers $line of $cw pixels"
lit=$(count_colour "$T/screen-tt.png" "#55FF55" "$(cells 2 7)")
((lit > 0 && lit < cw * ch)) || fail "the TrueType light shade lights $lit pixels"
(($(count_colour "$T/screen-tt.png" "#FFFFFF" "$(cells 2 11)") > 5)) || fail "no e acute"
echo "screen (TrueType): ok"

#!/usr/bin/env bash
# The 16-colour palette, code page 437 shapes, a background colour and the blinking cursor, as
# drawn by the window with the built-in font (the probe prints known cells).
source "$(dirname "$0")/lib.sh"
start_display
start "$QC_PROBE" screen
W=$(wait_window "QC probe screen")
wait_size "$W" 800x640
for ((i = 0; i < 50; i++)); do
    shot "$W" "$T/screen.png"
    (($(count_colour "$T/screen.png" "#FFFFFF" 8x16+240+0) > 0)) && break
    sleep 0.1
done

check_cell() {  # row column code colour
    local x=$((($2 - 1) * 8)) y=$((($1 - 1) * 16)) got want
    got=$(cell_bits "$T/screen.png" "$x" "$y" "$4")
    want=$(glyph_bits "$3")
    [[ $got == "$want" ]] || fail "cell $1,$2: got [$got], want code $3 in $4 [$want]"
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
    if (($(count_colour "$T/cursor.png" "#AAAAAA" 8x16+0+48) > 0)); then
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

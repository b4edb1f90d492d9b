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

# The same cells with a TrueType font: code page 437 shapes drawn from the font's Unicode
# characters, in cells of the font's size.
"$QC_SEND_CLOSE" "$W"
ends_within "$pid" 50 || fail "the probe did not end when its window was closed"
wait_window_gone "$W"
start "$QC_PROBE" screen /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
W=$(wait_window "QC probe screen")
for ((i = 0; i < 100; i++)); do
    size=$(window_size "$W")
    [[ $size == 1300x* ]] && break
    sleep 0.05
done
[[ $size == 1300x* ]] || fail "TrueType window is $size"
cw=13 ch=$((${size#*x} / 40))
for ((i = 0; i < 50; i++)); do
    shot "$W" "$T/screen-tt.png"
    [[ $(pixel "$T/screen-tt.png" $((30 * cw + 6)) $((ch / 2))) == "#FFFFFF" ]] && break
    sleep 0.1
done
for k in {1..15}; do  # full blocks: the middle of each cell in its colour
    got=$(pixel "$T/screen-tt.png" $((2 * k * cw + cw / 2)) $((ch / 2)))
    [[ $got == "#${PALETTE[k]}" ]] || fail "TrueType block $k is $got"
done
# The horizontal line of the box shapes runs through the cell (the last column may be only
# partly covered: the advance is rounded up to whole pixels); the shades are partly lit.
line=$(convert "$T/screen-tt.png" -crop "${cw}x${ch}+$((2 * cw))+${ch}" +repage -depth 8 txt:- |
    awk '$3 == "#55FF55" { split($1, a, /[,:]/); n[a[2]]++ } END { m = 0; for (y in n) if (n[y] > m) m = n[y]; print m }')
((line >= cw - 1)) || fail "the TrueType horizontal line covers $line of $cw pixels"
lit=$(count_colour "$T/screen-tt.png" "#55FF55" "${cw}x${ch}+$((6 * cw))+${ch}")
((lit > 0 && lit < cw * ch)) || fail "the TrueType light shade lights $lit pixels"
(($(count_colour "$T/screen-tt.png" "#FFFFFF" "${cw}x${ch}+$((10 * cw))+${ch}") > 5)) || fail "no e acute"
echo "screen (TrueType): ok"

#!/usr/bin/env bash
# The program's window from outside: title, size with the built-in font and with a TrueType
# font beside the executable, the banner's glyphs and colours where they belong, and the whole
# screen in view whatever size the window is given.
source "$(dirname "$0")/lib.sh"
start_display

# Built-in font: a copy of the program in a folder of its own, started from elsewhere.
mkdir -p "$T/builtin" "$T/elsewhere"
cp "$QC_PROGRAM" "$T/builtin/program"
start_in "$T/elsewhere" "$T/builtin/program"
PROGRAM_PID=$LAST_PID
W=$(wait_window "$TITLE")
[[ $(xdotool getwindowname "$W") == "$TITLE" ]] || fail "title is '$(xdotool getwindowname "$W")'"
wait_size "$W" 800x640

# The whole banner and the blank rows under it, cell by cell from one screenshot; then the mode
# prompt below them.
wait_until 50 shows_mode_prompt "$W" || fail "no mode prompt"
shot "$W" "$T/builtin.png"
check_cells "$T/builtin.png" 1 1 17 <<<"$BANNER_CELLS" || fail "the banner differs (cells above)"

# Resized, the window shows the whole screen scaled to fit, its proportions kept: twice the
# size, every font pixel doubled.
xdotool windowsize "$W" 1600 1280
wait_size "$W" 1600x1280
banner_at() {  # scale x y: the banner drawn there
    shot "$W" "$T/scaled.png" && check_cells "$T/scaled.png" "$@" <<<"$BANNER_CELLS" >/dev/null
}
wait_until 50 banner_at 2 1 17 0 0 || { check_cells "$T/scaled.png" 2 1 17 0 0 <<<"$BANNER_CELLS"; fail "the banner at twice the size"; }
# Wider than the screen's proportions: the screen at its own size, centred.
xdotool windowsize "$W" 1000 640
wait_size "$W" 1000x640
wait_until 50 banner_at 1 1 17 100 0 || { check_cells "$T/scaled.png" 1 1 17 100 0 <<<"$BANNER_CELLS"; fail "the banner centred"; }
# Half the size: the closing prompt in the last row can still be seen.
xdotool windowsize "$W" 400 320
wait_size "$W" 400x320
lit() {  # region of the small window: more than 100 pixels not black
    shot "$W" "$T/small.png" &&
        (($(convert "$T/small.png" -crop "$1" +repage -depth 8 txt:- |
            awk 'NR > 1 && $3 != "#000000"' | wc -l) > 100))
}
wait_until 50 lit 200x8+0+0 || fail "the small window does not show the banner's first row"
! lit 200x8+0+312 || fail "the last row is lit before the closing prompt"
xdotool windowfocus --sync "$W"
xdotool key Escape
wait_until 50 lit 200x8+0+312 || fail "no closing prompt in the last row of a small window"
xdotool key space
ends_within "$PROGRAM_PID" 50 || fail "the program did not end after the closing prompt"
wait_window_gone "$W"

# TrueType: DejaVu Sans Mono as lucon.ttf beside the executable.
mkdir -p "$T/truetype"
cp "$QC_PROGRAM" "$T/truetype/program"
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$T/truetype/lucon.ttf"
start_in "$T/elsewhere" "$T/truetype/program"
PROGRAM_PID=$LAST_PID
W=$(wait_window "$TITLE")
truetype_cells "$W"
has_colour() {  # colour region: more than 20 pixels of it in the shot
    (($(count_colour "$T/truetype.png" "$1" "$2") > ${3:-20}))
}
shot_until 50 "$W" "$T/truetype.png" has_colour "#FFFFFF" "$(cells 1 1 19)" 0 ||
    fail "no white text in row 1"
# Row 1: white and light red text, antialiased (shades between the text colour and black).
has_colour "#FFFFFF" "$(cells 1 1 19)" || fail "no white text in row 1"
has_colour "#FF5555" "$(cells 1 21 21)" || fail "no red text in row 1"
shades=$(convert "$T/truetype.png" -crop "$(cells 1 1 19)" +repage -depth 8 txt:- |
    awk 'NR > 1 && $3 != "#FFFFFF" && $3 != "#000000" {n++} END {print n + 0}')
((shades > 20)) || fail "row 1 is not antialiased"
has_colour "#FFFF55" "$(cells 3 1 39)" || fail "no yellow row 3"
! has_colour "#FFFFFF" "$(cells 17 1 100 3)" 0 || fail "white below the banner"
"$QC_SEND_CLOSE" "$W"
ends_within "$PROGRAM_PID" 50 || fail "the TrueType program did not end when its window was closed"
echo "window: ok"

# Shared helpers of the end-to-end tests. Each test runs on an X server of its own (a private
# Xvfb), so tests can run in parallel and do not depend on the display of the caller.
set -euo pipefail

: "${QC_PROGRAM:?}" "${QC_PROBE:?}" "${QC_SEND_CLOSE:?}" "${QC_CELLS:?}"
T=$(mktemp -d /tmp/qc-e2e.XXXXXX)
PIDS=()
XVFB_PID=

cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    if [[ -n $XVFB_PID ]]; then kill "$XVFB_PID" 2>/dev/null || true; fi
    rm -rf "$T"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A test that cannot run here says so by name and counts as skipped, never as passed.
skip() {
    echo "SKIP: $(basename "$0" .sh): $*" >&2
    exit 77
}

need() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null || skip "$tool is missing"
    done
}

# Runs "$@" every 50 ms until it succeeds; false after $1 tenths of a second.
wait_until() {
    local limit=$1 i
    shift
    for ((i = 0; i < limit * 2; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# The program's window title.
TITLE="Quandrelle Cypher - Morvallen variation"

# Starts a private X server with options "$@" and points DISPLAY at it.
start_server() {
    need Xvfb xdotool xwininfo import convert
    : >"$T/display"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp "$@" 3>"$T/display" 2>"$T/xvfb.log" &
    XVFB_PID=$!
    wait_until 100 test -s "$T/display" || fail "Xvfb did not start: $(cat "$T/xvfb.log")"
    export DISPLAY=":$(head -1 "$T/display")"
}

# The usual private server: it stays as it is when its last client leaves.
start_display() {
    start_server -noreset
}

stop_display() {
    if [[ -n $XVFB_PID ]]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    XVFB_PID=
}

# Starts a program in the background; its PID lands in LAST_PID and is ended at exit.
start() {
    "$@" >>"$T/program.out" 2>&1 &
    LAST_PID=$!
    PIDS+=("$LAST_PID")
}

# The same, with folder $1 as the working folder.
start_in() {
    local folder=$1
    shift
    (cd "$folder" && exec "$@") >>"$T/program.out" 2>&1 &
    LAST_PID=$!
    PIDS+=("$LAST_PID")
}

# Prints the id of the visible window whose title is exactly $1 (xdotool's own --sync looks
# only twice a second).
wait_window() {
    local id=
    find_window() { id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [[ -n $id ]]; }
    wait_until 100 find_window "$1" ||
        fail "no window titled '$1' (program output: $(cat "$T/program.out" 2>/dev/null))"
    echo "$id"
}

window_size() {
    xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'
}

# Waits until window $1 is $2 (WxH) in size.
wait_size() {
    wait_until 50 test "$(window_size "$1")" == "$2" || fail "window is $(window_size "$1"), expected $2"
}

# True when files $1 and $2 are of one size.
same_size() {
    [[ $(stat -c %s "$1" 2>/dev/null) == $(stat -c %s "$2") ]]
}

wait_file() {
    wait_until $((${2:-100} / 2)) test -e "$1" || fail "no file $1"
}

# Waits until window $1 no longer exists (before another window with its title is looked for).
wait_window_gone() {
    wait_until 50 eval "! xwininfo -id $1 >/dev/null 2>&1" || fail "window $1 is still there"
}

# True when process $1 ends within $2 tenths of a second.
ends_within() {
    wait_until "$2" eval "! kill -0 $1 2>/dev/null"
}

# Screenshot of window $1 into $2; a copy is kept in $QC_SHOTS, when set, for looking at.
shot() {
    timeout 10 import -window "$1" "$2"
    if [[ -n ${QC_SHOTS:-} && -d $QC_SHOTS ]]; then cp "$2" "$QC_SHOTS/$(basename "$0" .sh)-$(basename "$2")"; fi
}

# Shoots window $2 into $3 until "${@:4}" (which looks at $3) holds; false after about $1
# tenths of a second.
shot_until() {
    local limit=$1 window=$2 image=$3
    shift 3
    shot_shows() { shot "$window" "$image" 2>/dev/null && "$@"; }
    wait_until "$limit" shot_shows "$@"
}

# The size of a cell in window pixels: the built-in font's, until truetype_cells.
CELL_W=8 CELL_H=16

# The region (WxH+X+Y) of $3 cells (1 when not given) of row $1 from column $2 on, $4 rows
# (1 when not given) down.
cells() {
    echo "$((${3:-1} * CELL_W))x$((${4:-1} * CELL_H))+$((($2 - 1) * CELL_W))+$((($1 - 1) * CELL_H))"
}

is_wide() {  # window width
    [[ $(window_size "$1") == "$2"x* ]]
}

# Waits until window $1 has the size of the 100x40 screen in DejaVu Sans Mono at 21 pixels (13
# pixels a cell across; down, the line height the face gives) and sets CELL_W and CELL_H.
truetype_cells() {
    wait_until 50 is_wide "$1" 1300 || fail "TrueType window is $(window_size "$1"), expected 1300 wide"
    local height
    height=$(window_size "$1")
    height=${height#*x}
    ((height % 40 == 0 && height >= 40 * 20 && height <= 40 * 30)) || fail "TrueType height $height"
    CELL_W=13 CELL_H=$((height / 40))
}

# The 16 rows of an 8-pixel-wide cell of the image $1 at pixel $2,$3 as hex bytes, a bit set
# where the pixel has colour $4 (#RRGGBB).
cell_bits() {
    convert "$1" -crop "8x16+$2+$3" +repage -depth 8 txt:- |
        awk -v colour="$4" 'NR > 1 {
            split($1, at, /[,:]/); x = at[1]; y = at[2]
            if (toupper($3) == toupper(colour)) row[y] += 2 ^ (7 - x)
        }
        END { for (y = 0; y < 16; y++) printf "%s%02X", (y ? " " : ""), row[y]; print "" }'
}

# The built-in glyph of code $1 as 16 hex bytes, from the table made at build time.
glyph_bits() {
    awk -v code="$1" '/^    \{/ {
            if (n == code) { gsub(/[{} ]|0x/, ""); sub(/,$/, ""); gsub(/,/, " "); print; exit }
            n++
        }' "${QC_GLYPHS:?}"
}

# The built-in glyph of code $4 in colour $5 (#RRGGBB), all else black, in the cell at row $2,
# column $3 of image $1; fails naming the cell otherwise.
expect_cell() {
    local got want
    got=$(cell_bits "$1" $((($3 - 1) * 8)) $((($2 - 1) * 16)) "$5")
    want=$(glyph_bits "$4")
    [[ $got == "$want" ]] || fail "cell $2,$3: got [$got], want code $4 in $5 [$want]"
}

# Colour of one pixel as #RRGGBB.
pixel() {
    convert "$1" -format "%[hex:p{$2,$3}]" info: | sed 's/^/#/' | cut -c1-7
}

# Counts the pixels of colour $2 in the region $3 (WxH+X+Y) of image $1.
count_colour() {
    convert "$1" -crop "$3" +repage -depth 8 txt:- | awk -v c="$2" 'toupper($3) == toupper(c)' | wc -l
}

# Checks image $1 cell by cell against the built-in glyphs (see cells.cpp for the arguments
# after the image and for the pieces on standard input); prints the cells that differ.
check_cells() {
    convert "$1" -depth 8 ppm:"$T/cells.ppm" && "$QC_CELLS" "$T/cells.ppm" "${@:2}"
}

# What the banner shows in rows 1 to 15, as pieces for check_cells.
BANNER_CELLS=$(cat <<'CELLS'
1 1 FFFFFF Quandrelle Cypher
1 20 FF5555 (Morvallen variation)
3 1 FFFF55 Proof of Concept Example Implementation
5 1 AAAAAA The GUI is a simple Windows DOS-based textual interface.
6 1 AAAAAA Although the program could be made to run on Apple OS and *Nix, only Win is available.
7 1 AAAAAA For a larger font and screen size, the true type font file c:\windows\fonts\lucon.ttf
8 1 AAAAAA must be available, or install lucon.ttf in the executable directory.
10 1 AAAAAA WARNING - This implementation of the cypher has NOT been thoroughly tested,
11 1 AAAAAA so you might encrypt something that is not encrypted correctly and/or
12 1 AAAAAA may not be decryptable. Therefore it is STRONGLY recommended that you
13 1 AAAAAA NOT use this program to encrypt or decrypt "important" information, and ONLY
14 1 AAAAAA use this program for testing, playing, edification, and educational purposes.
CELLS
)

# The mode prompt on row 18, the cursor after it.
MODE_PROMPT_CELLS=$(printf '%s\n' "18 1 AAAAAA Encrypt or Decrypt (" "18 21 5555FF E, D" \
    "18 25 AAAAAA  | " "18 28 555555 ESC = Quit" "18 38 AAAAAA ): " "18 41 -")

# The closing prompt on row 40 (the cursor after it may blink).
CLOSING_CELLS=$(printf '%s\n' "40 1 AAAAAA Press any key to continue" "40 26 -")

# True when window $1 shows the mode prompt, built-in font, scale 1.
shows_mode_prompt() {
    shot "$1" "$T/mode.png" 2>/dev/null &&
        check_cells "$T/mode.png" 1 18 18 <<<"$MODE_PROMPT_CELLS" >/dev/null
}

# True when window $1 shows the closing prompt, built-in font, scale 1.
shows_closing_prompt() {
    shot "$1" "$T/closing.png" 2>/dev/null &&
        check_cells "$T/closing.png" 1 40 40 <<<"$CLOSING_CELLS" >/dev/null
}

# Starts the probe encrypting 1 MB from $1/data.bin into $1/out.bin with the save's fsync held
# for 30 s by strace, attached to the program thread alone (so that signals and the window's
# close reach the probe's other threads at once), and returns once the probe holds the new
# content's file (it has no name yet: it shows among the probe's descriptors as "(deleted)").
# The probe's PID lands in LAST_PID and MID_WRITE_PID, the tracer's in MID_WRITE_TRACER, the
# probe's window in MID_WRITE_WINDOW. Returns 1 where strace cannot trace.
start_mid_write() {
    strace -o /dev/null true 2>/dev/null || return 1
    mkdir -p "$1"
    head -c 1000000 /dev/urandom >"$1/data.bin"
    start "$QC_PROBE" cipher "$1/data.bin" "$1/out.bin"
    MID_WRITE_PID=$LAST_PID
    MID_WRITE_WINDOW=$(wait_window "QC probe cipher") || fail "no window of the probe"
    wait_file "$1/out.bin.tid"
    local thread
    thread=$(cat "$1/out.bin.tid")
    rm "$1/out.bin.tid"
    # Once attached, the thread shows its tracer.
    start strace -o "$T/mid-write.trace" -p "$thread" -e trace=fsync -e inject=fsync:delay_enter=30000000
    MID_WRITE_TRACER=$LAST_PID
    wait_until 100 is_traced "$MID_WRITE_PID" "$thread" ||
        fail "strace did not attach to the probe's program thread"
    touch "$1/out.bin.go"
    wait_until 100 holds_unnamed_file "$MID_WRITE_PID" "$1" || fail "no new content's file while writing"
    LAST_PID=$MID_WRITE_PID
}

# True when thread $2 of process $1 has a tracer.
is_traced() {
    local tracer
    tracer=$(awk '/TracerPid/ {print $2}' "/proc/$1/task/$2/status" 2>/dev/null) && [[ -n $tracer && $tracer != 0 ]]
}

# True when process $1 holds a file of folder $2 that has no name (an unnamed temporary file).
holds_unnamed_file() {
    [[ -n $(find "/proc/$1/fd" -lname "$2/* (deleted)" 2>/dev/null) ]]
}

# True when the probe of start_mid_write ends within $1 tenths of a second. It has ended once
# its main thread is gone (a zombie); the tracer is then ended, which lets the held thread go,
# so that the probe vanishes and its status can be waited for.
mid_write_ends() {
    local ended=0
    wait_until "$1" has_ended "$MID_WRITE_PID" || ended=$?
    kill "$MID_WRITE_TRACER" 2>/dev/null || true
    return "$ended"
}

# True when process $1 is gone or a zombie (its main thread has ended).
has_ended() {
    local state
    state=$(awk '/^State:/ {print $2}' "/proc/$1/status" 2>/dev/null) || state=
    [[ -z $state || $state == Z || $state == X ]]
}

# The names in folder $1, one a line, hidden ones included.
names_in() {
    (cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
}

# --- Sound: the tone captured into a file by OpenAL Soft and measured with sox ---

# Writes OpenAL Soft configuration $1 (for ALSOFT_CONF) that captures into the wave file $2.
wave_capture() {
    cat >"$1" <<CONF
[general]
drivers = wave
sample-type = int16
[wave]
file = $2
CONF
}

# The sox statistic $2 ("Length (seconds)", "Rough   frequency", ...) of wave file $1, its
# first channel, silence trimmed from both ends.
sound_stat() {
    sox "$1" -n remix 1 silence 1 0.001 1% reverse silence 1 0.001 1% reverse stat 2>&1 |
        awk -v what="$2" 'index($0, what) == 1 {print $NF}'
}

# --- Keys, clipboard and the screen read back as text (built-in font) ---

# The line editor reads at most 30 keys a second from a queue of 15: type at a pace it keeps
# up with.
send_text() {
    xdotool type --delay 60 "$1"
    sleep 0.1
}

# Key names as xdotool has them (Left, Home, ctrl+x, ...), one after another.
send_keys() {
    local k
    for k in "$@"; do
        xdotool key "$k"
        sleep 0.07
    done
    sleep 0.1
}

# Puts the bytes of file $1 on the clipboard (xclip owns it until the test ends or another
# owner takes it; its PID lands in LAST_PID) and waits until they can be read back.
set_clipboard() {
    start xclip -quiet -selection clipboard -i "$1"
    wait_until 50 clipboard_holds "$1" || fail "the clipboard does not hold $1"
}

# True when the clipboard, read by xclip into $T/clipboard.out, holds the bytes of file $1.
clipboard_holds() {
    timeout 20 xclip -selection clipboard -o >"$T/clipboard.out" 2>/dev/null && cmp -s "$T/clipboard.out" "$1"
}

# Reads the screen of window $1 back into $2.txt (the characters, a line per row), $2.col (each
# cell's colour as a digit of the palette, "." for an empty cell) and $2.cur (the cursor's row
# and column when seen). The reader shoots the window until a shot differs from the first (the
# cursor blinks), so that the cursor is on in one of the two and off in the other.
read_screen() {
    # The interpreter itself, not a version manager's launcher in front of it (seconds a call).
    : "${SCREEN_PYTHON:=$(python3 -c 'import sys; print(sys.executable)')}"
    "$SCREEN_PYTHON" "$(dirname "${BASH_SOURCE[0]}")/screen_text.py" "${QC_GLYPHS:?}" "$2" --window "$1" ||
        fail "cannot read the screen back"
    if [[ -n ${QC_SHOTS:-} && -d $QC_SHOTS ]]; then
        cp "$2.txt" "$QC_SHOTS/$(basename "$0" .sh)-$(basename "$2").txt"
    fi
}

# Row $2 of the screen read into $1, without its trailing blanks.
screen_row() {
    sed -n "${2}p" "$1.txt" | sed 's/ *$//'
}

# The colour digits of $4 cells of row $2 from column $3 on.
screen_colours() {
    sed -n "${2}p" "$1.col" | cut -c "$3-$(($3 + $4 - 1))"
}

# The number of the last row of the screen read into $1 that is not blank (0 when all are).
last_row() {
    awk '/[^ ]/ {n = NR} END {print n + 0}' "$1.txt"
}

# The cursor's "ROW COLUMN" on the screen read into $1, empty when no shot showed it.
screen_cursor() {
    cat "$1.cur"
}

# True when window $1, read into $2, ends with the last row of wait_last_row.
last_row_reads() {
    read_screen "$1" "$2"
    ROW=$(last_row "$2")
    [[ $(screen_row "$2" "$ROW") == "$3" ]] && [[ -z ${4:-} || $(screen_cursor "$2") == "$ROW $4" ]]
}

# Reads window $1 into $2 until the last row that is not blank reads $3 (trailing blanks
# aside) and, when $4 is given, the cursor stands in column $4 of it; that row's number lands
# in ROW. Fails with the screen's last rows after a dozen reads or more.
wait_last_row() {
    wait_until 8 last_row_reads "$@" && return 0
    fail "expected the last row to read '$3'${4:+ with the cursor in column $4}; the screen ends with:
$(sed 's/ *$//' "$2.txt" | awk '/[^ ]/ {n = NR} {line[NR] = $0} END {for (i = (n > 8 ? n - 7 : 1); i <= n; i++) printf "%2d|%s|\n", i, line[i]}')
cursor: $(screen_cursor "$2")"
}

# Fails unless row $2 of the screen read into $1 reads $3 (trailing blanks aside).
expect_row() {
    local got
    got=$(screen_row "$1" "$2")
    [[ $got == "$3" ]] || fail "row $2 reads '$got', expected '$3'"
}

# Fails unless the $4 cells of row $2 from column $3 on have colour digits $5 (one digit: all
# lit cells in that colour, blanks aside; several: exactly those).
expect_colours() {
    local got
    got=$(screen_colours "$1" "$2" "$3" "$4")
    if ((${#5} == 1)); then
        [[ ${got//[.$5]/} == "" && $got == *"$5"* ]] ||
            fail "row $2, columns $3..$(($3 + $4 - 1)): colours '$got', expected all '$5'"
    else
        [[ $got == "$5" ]] || fail "row $2, columns $3..$(($3 + $4 - 1)): colours '$got', expected '$5'"
    fi
}

MODE_PROMPT="Encrypt or Decrypt (E, D | ESC = Quit):"
MODE=$MODE_PROMPT
KEY="Cypher Key:"
DATA="Data file to encrypt or decrypt:"
OUT="Output filename:"

# Types $1 (when not empty) and Enter.
answer() {
    [[ -z $1 ]] || send_text "$1"
    send_keys Return
}

# Starts a copy of the program from its own folder $T/program (the working folder, where the
# tests put their files) with the built-in font, and waits for its window. Sets PROGRAM_PID, W
# (the window) and S (where the screen is read into).
start_program() {
    mkdir -p "$T/program"
    cp "$QC_PROGRAM" "$T/program/program"
    start_in "$T/program" "$T/program/program"
    PROGRAM_PID=$LAST_PID
    W=$(wait_window "$TITLE")
    wait_size "$W" 800x640
    xdotool windowfocus --sync "$W"
    S=$T/screen
}

# ESC at the mode prompt, the closing prompt on the last row, a key: the program ends with
# status 0.
quit_program() {
    send_keys Escape
    wait_last_row "$W" "$S" "Press any key to continue"
    ((ROW == 40)) || fail "the closing prompt stands in row $ROW"
    send_keys space
    ends_within "$PROGRAM_PID" 50 || fail "the program did not end after ESC and a key"
    local status
    wait "$PROGRAM_PID" && status=0 || status=$?
    ((status == 0)) || fail "the program ended with status $status"
}

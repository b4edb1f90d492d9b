#!/usr/bin/env bash
# The X11 CLIPBOARD selection against xclip, both ways, small and larger than 2 MB (which goes
# in pieces); our texts count as Latin-1, other programs see UTF-8.
source "$(dirname "$0")/lib.sh"
start_display

# The probe reads the clipboard into $T/read.out.
probe_reads() {
    rm -f "$T/read.out" "$T/read.out.done"
    touch "$T/go"
    wait_file "$T/read.out.done" 300
}

large_text() {  # about 3 MB of lines
    awk 'BEGIN { for (i = 0; i < 60000; i++) printf "line %06d of a larger clipboard text.....\n", i }'
}

start "$QC_PROBE" clip-read "$T/read.out" "$T/go"
wait_window "QC probe clip-read" >/dev/null

# Nobody owns it: empty.
probe_reads
[[ ! -s $T/read.out ]] || fail "an unowned clipboard read as '$(cat "$T/read.out")'"

# Small UTF-8 text with line ends: read as Latin-1 bytes.
printf 'caf\xc3\xa9 \xe2\x82\xac\nsecond line\n' >"$T/small.txt"
set_clipboard "$T/small.txt"
probe_reads
cmp "$T/read.out" <(printf 'caf\xe9 ?\nsecond line\n') || fail "small read: $(od -c "$T/read.out" | head)"

# Larger than 2 MB: xclip sends it in pieces.
large_text >"$T/large.txt"
(($(stat -c %s "$T/large.txt") > 2 * 1024 * 1024)) || fail "the large text is too small"
set_clipboard "$T/large.txt"
xclip_pid=$LAST_PID
probe_reads
cmp "$T/read.out" "$T/large.txt" || fail "large read differs ($(stat -c %s "$T/read.out") bytes)"

# The owner goes away: empty again.
kill "$xclip_pid"
ends_within "$xclip_pid" 20 || fail "xclip did not end"
probe_reads
[[ ! -s $T/read.out ]] || fail "the clipboard of a vanished owner read as text"

# Writing: Latin-1 bytes, read by xclip as UTF-8 and as STRING.
printf 'caf\xe9 na\xefve\nend' >"$T/write-small.txt"
start "$QC_PROBE" clip-write "$T/write-small.txt"
wait_file "$T/write-small.txt.done"
printf 'caf\xc3\xa9 na\xc3\xafve\nend' >"$T/want-small.txt"
wait_until 50 clipboard_holds "$T/want-small.txt" || fail "small write: $(od -c "$T/clipboard.out" | head)"
timeout 10 xclip -selection clipboard -o -t STRING >"$T/got.txt"
cmp "$T/got.txt" "$T/write-small.txt" || fail "small write as STRING differs"
timeout 10 xclip -selection clipboard -o -t TARGETS | grep -qx UTF8_STRING || fail "UTF8_STRING not offered"

# Writing more than 2 MB: we send it in pieces.
large_text >"$T/write-large.txt"
start "$QC_PROBE" clip-write "$T/write-large.txt"
wait_file "$T/write-large.txt.done"
wait_until 50 clipboard_holds "$T/write-large.txt" ||
    fail "large write differs ($(stat -c %s "$T/clipboard.out") bytes)"
echo "clipboard: ok"

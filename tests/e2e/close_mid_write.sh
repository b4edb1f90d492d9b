#!/usr/bin/env bash
# Closed while the result is being written: the program ends and leaves nothing of the save
# behind. strace holds the write's fsync, so the close lands inside it.
source "$(dirname "$0")/lib.sh"
need strace
start_display
start_mid_write "$T/run" || skip "strace cannot trace here"
"$QC_SEND_CLOSE" "$MID_WRITE_WINDOW"
mid_write_ends 100 || fail "the probe did not end when closed mid-write"
[[ $(names_in "$T/run") == $'data.bin\nout.bin.go' ]] ||
    fail "the window closing left: $(names_in "$T/run" | tr '\n' ' ')"
echo "close_mid_write: ok"

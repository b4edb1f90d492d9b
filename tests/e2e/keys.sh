#!/usr/bin/env bash
# Real key events, sent with xdotool, arrive in the key queue as the right entries; a burst
# while the program does not read keeps the first 15.
source "$(dirname "$0")/lib.sh"
start_display

# Each line: the xdotool key names, then the entry expected (hex bytes, "-" for none).
CASES=$(cat <<'LIST'
a                 61
A                 41
space             20
asciitilde        7e
eacute            e9
Return            0d
BackSpace         08
Tab               09
Escape            1b
ctrl+a            01
ctrl+c            03
ctrl+v            16
ctrl+z            1a
ctrl+at           00 03
ctrl+bracketleft  1b
Shift_L           -
Control_L         -
Alt_L             -
Delete            00 53
ctrl+Delete       00 93
alt+Delete        00 a3
Home              00 47
Up                00 48
Prior             00 49
Left              00 4b
Right             00 4d
End               00 4f
Down              00 50
Next              00 51
Insert            00 52
KP_Home           00 47
KP_Begin          00 4c
KP_Delete         00 53
ctrl+shift+F1     00 5e
alt+shift+F12     00 8c
shift+Up          00 48
F1                00 3b
F10               00 44
shift+F1          00 54
shift+F10         00 5d
ctrl+F1           00 5e
ctrl+F10          00 67
alt+F1            00 68
alt+F10           00 71
F11               00 85
F12               00 86
shift+F11         00 87
shift+F12         00 88
ctrl+F11          00 89
ctrl+F12          00 8a
alt+F11           00 8b
alt+F12           00 8c
ctrl+Left         00 73
ctrl+Right        00 74
ctrl+End          00 75
ctrl+Next         00 76
ctrl+Home         00 77
ctrl+Prior        00 84
ctrl+Up           00 8d
ctrl+Down         00 91
ctrl+Insert       00 92
alt+Home          00 97
alt+Up            00 98
alt+Prior         00 99
alt+Left          00 9b
alt+Right         00 9d
alt+End           00 9f
alt+Down          00 a0
alt+Next          00 a1
alt+Insert        00 a2
alt+q             00 10
alt+a             00 1e
alt+z             00 2c
alt+m             00 32
alt+bracketleft   00 1a
alt+semicolon     00 27
alt+slash         00 35
alt+1             00 78
alt+9             00 80
alt+0             00 81
alt+minus         00 82
alt+equal         00 83
KP_Add            2b
KP_Subtract       2d
KP_Multiply       2a
KP_Divide         2f
KP_Enter          0d
ctrl+KP_Subtract  00 8e
ctrl+KP_Add       00 90
ctrl+KP_Divide    00 95
ctrl+KP_Multiply  00 96
alt+KP_Multiply   00 37
alt+KP_Subtract   00 4a
alt+KP_Add        00 4e
alt+KP_Divide     00 a4
alt+KP_Enter      00 a6
alt+Return        00 1c
shift+Tab         00 0f
ctrl+Return       0a
ctrl+BackSpace    7f
ctrl+minus        1f
minus             2d
ctrl+Print        00 72
LIST
)

start "$QC_PROBE" keys "$T/keys.log"
W=$(wait_window "QC probe keys")
xdotool windowfocus --sync "$W"
expected=()
while read -r keys entry; do
    xdotool key --window "$W" --clearmodifiers "$keys" 2>/dev/null || xdotool key "$keys"
    [[ $entry == - ]] || expected+=("$entry")
done <<<"$CASES"
xdotool key x
expected+=(78)
has_lines() {  # file count
    (($(wc -l <"$1") >= $2))
}
wait_until 50 has_lines "$T/keys.log" ${#expected[@]}
diff <(printf '%s\n' "${expected[@]}") "$T/keys.log" || fail "key entries differ (expected < > got)"

# A burst of 20 keys while the program does not read: the first 15 stay, the rest are dropped.
"$QC_SEND_CLOSE" "$W"
ends_within "$LAST_PID" 50 || fail "the probe did not end when its window was closed"
wait_window_gone "$W"
start "$QC_PROBE" keys "$T/burst.log" "$T/go"
W2=$(wait_window "QC probe keys")
xdotool windowfocus --sync "$W2"
xdotool type --delay 5 abcdefghijklmnopqrst
sleep 0.5
touch "$T/go"
wait_until 50 has_lines "$T/burst.log" 15
# Once the queue has been read, keys are taken again.
xdotool key Z
wait_until 50 has_lines "$T/burst.log" 16
sleep 0.2
diff <(printf '%s\n' 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 5a) "$T/burst.log" ||
    fail "burst entries differ (expected < > got)"
echo "keys: ok"

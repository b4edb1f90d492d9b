// The PC's codes by name: the control characters keys type and the screen acts on, the scan codes
// of extended key-queue entries (0, scan code), and the 16 text colours. The window's key map, the
// key reader, the screen and the dialogue all take their codes from here.
#pragma once

#include <string_view>

namespace platform {

namespace control {

constexpr int kBell = 7;
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kLineFeed = 10;  // also Ctrl+Enter
constexpr int kFormFeed = 12;
constexpr int kCarriageReturn = 13;
constexpr int kEscape = 27;
// Printed, 28 and 29 move the cursor along the row; 30 and 31 show as characters.
constexpr int kCursorRight = 28;
constexpr int kCursorLeft = 29;
constexpr int kCursorUp = 30;
constexpr int kCursorDown = 31;  // also Ctrl+-
constexpr int kSpace = 32;       // the first printable code
constexpr int kDelete = 127;     // Ctrl+Backspace

// Ctrl with a letter types the letter's place in the alphabet: Ctrl+A is 1, Ctrl+Z 26.
constexpr int Ctrl(char letter) {
    return letter - 'A' + 1;
}
constexpr bool IsCtrlLetter(int code) {
    return code >= Ctrl('A') && code <= Ctrl('Z');
}
constexpr char LetterOfCtrl(int code) {
    return static_cast<char>('A' + code - Ctrl('A'));
}

}  // namespace control

namespace scan {

constexpr int kAltEscape = 1;
constexpr int kCtrlAt = 3;  // Ctrl+@: the key that types a zero byte
constexpr int kAltBackspace = 14;
constexpr int kShiftTab = 15;
constexpr int kAltEnter = 28;

// Alt with a character key gives the scan code of the key it sits on: the letter rows run from
// 16 in this order, '?' marking keys without a character (Enter, Ctrl, left Shift).
constexpr std::string_view kKeyboardRow = "QWERTYUIOP[]??ASDFGHJKL;'`?\\ZXCVBNM,./";
constexpr int kKeyboardRowStart = 16;
constexpr char kNoCharacter = '?';
// The digit row has a run of its own, from 120.
constexpr std::string_view kDigitRow = "1234567890-=";
constexpr int kAltDigitRowStart = 120;

// F1 to F10 of each modifier run on from one code, F11 and F12 from another.
struct FunctionKeys {
    int f1;
    int f11;
    constexpr int Code(int number) const {  // 1 for F1
        return number <= 10 ? f1 + number - 1 : f11 + number - 11;
    }
};
constexpr int kFunctionKeyCount = 12;
constexpr FunctionKeys kPlainF{59, 133};
constexpr FunctionKeys kShiftF{84, 135};
constexpr FunctionKeys kCtrlF{94, 137};
constexpr FunctionKeys kAltF{104, 139};

// Cursor and editing keys; the keypad's without Num Lock give the same codes.
constexpr int kHome = 71;
constexpr int kUp = 72;
constexpr int kPageUp = 73;
constexpr int kLeft = 75;
constexpr int kKeypad5 = 76;
constexpr int kRight = 77;
constexpr int kEnd = 79;
constexpr int kDown = 80;
constexpr int kPageDown = 81;
constexpr int kInsert = 82;
constexpr int kDelete = 83;

constexpr int kCtrlPrintScreen = 114;
constexpr int kCtrlLeft = 115;
constexpr int kCtrlRight = 116;
constexpr int kCtrlEnd = 117;
constexpr int kCtrlPageDown = 118;
constexpr int kCtrlHome = 119;
constexpr int kCtrlPageUp = 132;
constexpr int kCtrlUp = 141;
constexpr int kCtrlKeypad5 = 143;
constexpr int kCtrlDown = 145;
constexpr int kCtrlInsert = 146;
constexpr int kCtrlDelete = 147;

constexpr int kAltHome = 151;
constexpr int kAltUp = 152;
constexpr int kAltPageUp = 153;
constexpr int kAltLeft = 155;
constexpr int kAltRight = 157;
constexpr int kAltEnd = 159;
constexpr int kAltDown = 160;
constexpr int kAltPageDown = 161;
constexpr int kAltInsert = 162;
constexpr int kAltDelete = 163;
constexpr int kAltTab = 165;
constexpr int kAltKeypadEnter = 166;

// Keypad operators: with Ctrl or Alt they are extended keys of their own.
constexpr int kAltKeypadAsterisk = 55;
constexpr int kAltKeypadMinus = 74;
constexpr int kAltKeypadPlus = 78;
constexpr int kAltKeypadSlash = 164;
constexpr int kCtrlKeypadMinus = 142;
constexpr int kCtrlKeypadPlus = 144;
constexpr int kCtrlKeypadSlash = 149;
constexpr int kCtrlKeypadAsterisk = 150;

}  // namespace scan

// The standard 16-colour text palette; a window draws them in this order.
namespace colour {

constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kLightGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kWhite = 15;
constexpr int kCount = 16;

}  // namespace colour

}  // namespace platform

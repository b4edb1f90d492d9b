#include "platform/desktop/key_map.h"

#include <X11/keysym.h>

#include <cctype>
#include <string_view>

namespace platform::desktop {
namespace {

std::string Extended(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

std::string Byte(int code) {
    return std::string(1, static_cast<char>(code));
}

// The letter rows of the keyboard in scan-code order from 16; '?' marks keys without a letter.
constexpr std::string_view kKeyboardRow = "QWERTYUIOP[]??ASDFGHJKL;'`?\\ZXCVBNM,./";
constexpr int kFirstRowScanCode = 16;

// Scan codes of one key: plain, with Ctrl, with Alt. Alt wins over Ctrl, Ctrl over Shift.
struct ScanCodes {
    int plain;
    int ctrl;
    int alt;
};

int Pick(const ScanCodes& codes, int modifiers) {
    if (modifiers & kAlt)
        return codes.alt;
    if (modifiers & kCtrl)
        return codes.ctrl;
    return codes.plain;
}

// Function keys: the first scan code of each group of ten; F11 and F12 have codes of their own.
constexpr int kF1 = 59, kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;
constexpr int kF11 = 133, kShiftF11 = 135, kCtrlF11 = 137, kAltF11 = 139;

std::string FunctionKey(int n, int modifiers) {  // n = 0 for F1
    if (n >= 10) {
        const int m = n - 10;
        if (modifiers & kAlt)
            return Extended(kAltF11 + m);
        if (modifiers & kCtrl)
            return Extended(kCtrlF11 + m);
        if (modifiers & kShift)
            return Extended(kShiftF11 + m);
        return Extended(kF11 + m);
    }
    if (modifiers & kAlt)
        return Extended(kAltF1 + n);
    if (modifiers & kCtrl)
        return Extended(kCtrlF1 + n);
    if (modifiers & kShift)
        return Extended(kShiftF1 + n);
    return Extended(kF1 + n);
}

// Cursor and editing keys, on the main block and on the keypad without Num Lock.
struct MovementKey {
    unsigned long keysym;
    unsigned long keypadKeysym;
    ScanCodes codes;
};
constexpr MovementKey kMovementKeys[] = {
    {XK_Home, XK_KP_Home, {71, 119, 151}},     {XK_Up, XK_KP_Up, {72, 141, 152}},
    {XK_Prior, XK_KP_Prior, {73, 132, 153}},   {XK_Left, XK_KP_Left, {75, 115, 155}},
    {XK_Begin, XK_KP_Begin, {76, 143, 76}},    {XK_Right, XK_KP_Right, {77, 116, 157}},
    {XK_End, XK_KP_End, {79, 117, 159}},       {XK_Down, XK_KP_Down, {80, 145, 160}},
    {XK_Next, XK_KP_Next, {81, 118, 161}},     {XK_Insert, XK_KP_Insert, {82, 146, 162}},
    {XK_Delete, XK_KP_Delete, {83, 147, 163}},
};

// Keypad operators type their character alone; with Ctrl or Alt they are extended keys of their
// own, unlike the same characters on the main block.
struct KeypadOperator {
    unsigned long keysym;
    char character;
    int ctrl;
    int alt;
};
constexpr KeypadOperator kKeypadOperators[] = {
    {XK_KP_Add, '+', 144, 78},
    {XK_KP_Subtract, '-', 142, 74},
    {XK_KP_Multiply, '*', 150, 55},
    {XK_KP_Divide, '/', 149, 164},
};

// Control keys whose code changes with a modifier on a PC.
constexpr int kAltEscape = 1, kAltBackspace = 14, kShiftTab = 15, kAltEnter = 28;
constexpr int kCtrlPrintScreen = 114, kAltTab = 165, kAltKeypadEnter = 166;
constexpr int kCtrlAt = 3;
constexpr int kLineFeed = 10, kDeleteCode = 127, kUnitSeparator = 31;
constexpr int kAltDigit1 = 120, kAltDigit0 = 129, kAltMinus = 130, kAltEquals = 131;

// Alt with a character key: the scan code of the key the character sits on.
std::string AltCharacter(unsigned char key) {
    // Ctrl+Alt+letter arrives as the Ctrl code; the Alt form wins, as for the other keys.
    const int upper = key >= 1 && key <= 26 ? key + 64 : std::toupper(key);
    if (upper >= '1' && upper <= '9')
        return Extended(kAltDigit1 + (upper - '1'));
    if (upper == '0')
        return Extended(kAltDigit0);
    if (upper == '-')
        return Extended(kAltMinus);
    if (upper == '=')
        return Extended(kAltEquals);
    if (upper != '?') {
        const auto at = kKeyboardRow.find(static_cast<char>(upper));
        if (at != std::string_view::npos)
            return Extended(kFirstRowScanCode + static_cast<int>(at));
    }
    return Byte(key);
}

}  // namespace

std::string KeyEntryFor(unsigned long keysym, const std::string& text, int modifiers) {
    const bool alt = modifiers & kAlt, ctrl = (modifiers & kCtrl) && !alt;
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return FunctionKey(static_cast<int>(keysym - XK_F1), modifiers);
    for (const MovementKey& key : kMovementKeys) {
        if (keysym == key.keysym || keysym == key.keypadKeysym)
            return Extended(Pick(key.codes, modifiers));
    }
    for (const KeypadOperator& key : kKeypadOperators) {
        if (keysym == key.keysym)
            return alt ? Extended(key.alt) : ctrl ? Extended(key.ctrl) : Byte(key.character);
    }
    switch (keysym) {
        case XK_Return:
            return alt ? Extended(kAltEnter) : ctrl ? Byte(kLineFeed) : Byte('\r');
        case XK_KP_Enter:
            return alt ? Extended(kAltKeypadEnter) : ctrl ? Byte(kLineFeed) : Byte('\r');
        case XK_BackSpace:
            return alt ? Extended(kAltBackspace) : ctrl ? Byte(kDeleteCode) : Byte('\b');
        case XK_Tab:
        case XK_ISO_Left_Tab:
            if (alt)
                return Extended(kAltTab);
            return (modifiers & kShift) || keysym == XK_ISO_Left_Tab ? Extended(kShiftTab)
                                                                     : Byte('\t');
        case XK_Escape:
            // Alt+Esc must not act as Esc.
            return alt ? Extended(kAltEscape) : Byte(27);
        case XK_minus:
            if (ctrl)
                return Byte(kUnitSeparator);
            break;
        case XK_Print:
            if (ctrl)
                return Extended(kCtrlPrintScreen);
            return {};
        default:
            break;
    }
    if (text.empty())
        return {};  // modifier keys alone and anything without a code
    const auto key = static_cast<unsigned char>(text[0]);
    // Ctrl+@ (Ctrl+2, Ctrl+Space) types a zero byte; a PC keyboard reports it as 0, 3.
    if (key == 0)
        return Extended(kCtrlAt);
    if (alt)
        return AltCharacter(key);
    return Byte(key);
}

}  // namespace platform::desktop

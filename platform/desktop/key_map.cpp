#include "platform/desktop/key_map.h"

#include <X11/keysym.h>

#include <cctype>
#include <string_view>

#include "platform/pc_codes.h"

namespace platform::desktop {
namespace {

std::string Extended(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

std::string Byte(int code) {
    return std::string(1, static_cast<char>(code));
}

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

std::string FunctionKey(int number, int modifiers) {  // 1 for F1
    const scan::FunctionKeys& keys = (modifiers & kAlt)     ? scan::kAltF
                                     : (modifiers & kCtrl)  ? scan::kCtrlF
                                     : (modifiers & kShift) ? scan::kShiftF
                                                            : scan::kPlainF;
    return Extended(keys.Code(number));
}

// Cursor and editing keys, on the main block and on the keypad without Num Lock.
struct MovementKey {
    unsigned long keysym;
    unsigned long keypadKeysym;
    ScanCodes codes;
};
constexpr MovementKey kMovementKeys[] = {
    {XK_Home, XK_KP_Home, {scan::kHome, scan::kCtrlHome, scan::kAltHome}},
    {XK_Up, XK_KP_Up, {scan::kUp, scan::kCtrlUp, scan::kAltUp}},
    {XK_Prior, XK_KP_Prior, {scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp}},
    {XK_Left, XK_KP_Left, {scan::kLeft, scan::kCtrlLeft, scan::kAltLeft}},
    {XK_Begin, XK_KP_Begin, {scan::kKeypad5, scan::kCtrlKeypad5, scan::kKeypad5}},
    {XK_Right, XK_KP_Right, {scan::kRight, scan::kCtrlRight, scan::kAltRight}},
    {XK_End, XK_KP_End, {scan::kEnd, scan::kCtrlEnd, scan::kAltEnd}},
    {XK_Down, XK_KP_Down, {scan::kDown, scan::kCtrlDown, scan::kAltDown}},
    {XK_Next, XK_KP_Next, {scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown}},
    {XK_Insert, XK_KP_Insert, {scan::kInsert, scan::kCtrlInsert, scan::kAltInsert}},
    {XK_Delete, XK_KP_Delete, {scan::kDelete, scan::kCtrlDelete, scan::kAltDelete}},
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
    {XK_KP_Add, '+', scan::kCtrlKeypadPlus, scan::kAltKeypadPlus},
    {XK_KP_Subtract, '-', scan::kCtrlKeypadMinus, scan::kAltKeypadMinus},
    {XK_KP_Multiply, '*', scan::kCtrlKeypadAsterisk, scan::kAltKeypadAsterisk},
    {XK_KP_Divide, '/', scan::kCtrlKeypadSlash, scan::kAltKeypadSlash},
};

// Alt with a character key: the scan code of the key the character sits on.
std::string AltCharacter(unsigned char key) {
    // Ctrl+Alt+letter arrives as the Ctrl code; the Alt form wins, as for the other keys.
    const char upper = control::IsCtrlLetter(key) ? control::LetterOfCtrl(key)
                                                  : static_cast<char>(std::toupper(key));
    const auto digit = scan::kDigitRow.find(upper);
    if (digit != std::string_view::npos)
        return Extended(scan::kAltDigitRowStart + static_cast<int>(digit));
    if (upper != scan::kNoCharacter) {
        const auto at = scan::kKeyboardRow.find(upper);
        if (at != std::string_view::npos)
            return Extended(scan::kKeyboardRowStart + static_cast<int>(at));
    }
    return Byte(key);
}

}  // namespace

std::string KeyEntryFor(unsigned long keysym, const std::string& text, int modifiers) {
    const bool alt = modifiers & kAlt, ctrl = (modifiers & kCtrl) && !alt;
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return FunctionKey(static_cast<int>(keysym - XK_F1) + 1, modifiers);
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
            return alt    ? Extended(scan::kAltEnter)
                   : ctrl ? Byte(control::kLineFeed)
                          : Byte(control::kCarriageReturn);
        case XK_KP_Enter:
            return alt    ? Extended(scan::kAltKeypadEnter)
                   : ctrl ? Byte(control::kLineFeed)
                          : Byte(control::kCarriageReturn);
        case XK_BackSpace:
            return alt    ? Extended(scan::kAltBackspace)
                   : ctrl ? Byte(control::kDelete)
                          : Byte(control::kBackspace);
        case XK_Tab:
        case XK_ISO_Left_Tab:
            if (alt)
                return Extended(scan::kAltTab);
            return (modifiers & kShift) || keysym == XK_ISO_Left_Tab ? Extended(scan::kShiftTab)
                                                                     : Byte(control::kTab);
        case XK_Escape:
            // Alt+Esc must not act as Esc.
            return alt ? Extended(scan::kAltEscape) : Byte(control::kEscape);
        case XK_minus:
            // Ctrl+- types the code the screen knows as cursor down.
            if (ctrl)
                return Byte(control::kCursorDown);
            break;
        case XK_Print:
            if (ctrl)
                return Extended(scan::kCtrlPrintScreen);
            return {};
        default:
            break;
    }
    if (text.empty())
        return {};  // modifier keys alone and anything without a code
    const auto key = static_cast<unsigned char>(text[0]);
    // Ctrl+@ (Ctrl+2, Ctrl+Space) types a zero byte; a PC keyboard reports it as 0, 3.
    if (key == 0)
        return Extended(scan::kCtrlAt);
    if (alt)
        return AltCharacter(key);
    return Byte(key);
}

}  // namespace platform::desktop

/*
 * Turns one entry from the platform key queue into the shared KeyInfo record. A one-byte entry is
 * described from its character code. An entry whose first byte is 0 is an extended key, looked up
 * by scan code in a 256-entry table that BuildExtendedKeys makes on first use from fixed name
 * lists. Classify derives each name's modifier and key-kind flags. ReadKey clears KeyInfo on every
 * call, so the record describes only the latest poll.
 */
#include "console/key_reader.h"

#include <array>
#include <utility>

#include "console/shared_constants.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/pc_codes.h"
#include "platform/texts.h"

namespace console {

// The line editor reads Ascii and KeyName from this right after each ReadKey; the start-up reset
// in ConsoleMain also clears it.
KeyRecord KeyInfo;

namespace {

namespace control = platform::control;
namespace scan = platform::scan;

std::string Number(int value) {
    return platform::TrimLeft(platform::IntegerText(value));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Flags follow from the name: the modifier prefix, then what the key part is.
ExtendedKey Classify(std::string name) {
    ExtendedKey key;
    std::string part = name;
    // Each prefix is tested against the whole name, so only the one it starts with matches and at
    // most one of ctrl, alt and shift is set; for example, "Alt+End" gives alt with the part
    // "End".
    for (const char* prefix : {"Ctrl+", "Alt+", "Shift+"}) {
        if (StartsWith(name, prefix)) {
            part = name.substr(std::string(prefix).size());
            key.ctrl = prefix[0] == 'C';
            key.alt = prefix[0] == 'A';
            key.shift = prefix[0] == 'S';
        }
    }
    // Made-up names for codes without a key keep every class flag false.
    const bool unnamed = StartsWith(name, "Unknown:");
    if (!unnamed) {
        // F followed by a digit marks a function key, so "F10" qualifies; arrows count as movement
        // too.
        key.functionKey = part.size() >= 2 && part[0] == 'F' && part[1] >= '0' && part[1] <= '9';
        key.arrow = StartsWith(part, "Arrow");
        key.movement =
            key.arrow || part == "Home" || part == "End" || part == "PageUp" || part == "PageDown";
        key.keyPad = StartsWith(part, "KeyPad");
    }
    key.name = std::move(name);
    return key;
}

// Later lists write over earlier ones on a shared code, with the fixed table last; codes still
// unnamed get an Unknown name, and each of the 256 names is then classified.
std::array<ExtendedKey, 256> BuildExtendedKeys() {
    std::array<std::string, 256> names;
    for (std::size_t at = 0; at < scan::kKeyboardRow.size(); ++at) {
        names[scan::kKeyboardRowStart + at] = std::string("Alt+") += scan::kKeyboardRow[at];
    }
    for (std::size_t at = 0; at < scan::kDigitRow.size(); ++at) {
        names[scan::kAltDigitRowStart + at] = std::string("Alt+") += scan::kDigitRow[at];
    }
    // Each group names F1 up to kFunctionKeyCount at the codes its Code method gives, so number 2
    // of the Ctrl group becomes "Ctrl+F2".
    const std::pair<const char*, scan::FunctionKeys> functionKeys[] = {{"", scan::kPlainF},
                                                                       {"Shift+", scan::kShiftF},
                                                                       {"Ctrl+", scan::kCtrlF},
                                                                       {"Alt+", scan::kAltF}};
    for (const auto& [prefix, keys] : functionKeys) {
        for (int number = 1; number <= scan::kFunctionKeyCount; ++number) {
            names[keys.Code(number)] = std::string(prefix) + "F" + Number(number);
        }
    }
    const std::pair<int, const char*> fixed[] = {
        {scan::kCtrlAt, "Ctrl+@"},
        {scan::kAltKeypadAsterisk, "Alt+KeyPadAsterisk"},
        {scan::kHome, "Home"},
        {scan::kUp, "ArrowUp"},
        {scan::kPageUp, "PageUp"},
        {scan::kAltKeypadMinus, "Alt+KeyPadMinus"},
        {scan::kLeft, "ArrowLeft"},
        {scan::kKeypad5, "KeyPad5"},
        {scan::kRight, "ArrowRight"},
        {scan::kAltKeypadPlus, "Alt+KeyPadPlus"},
        {scan::kEnd, "End"},
        {scan::kDown, "ArrowDown"},
        {scan::kPageDown, "PageDown"},
        {scan::kInsert, "Insert"},
        {scan::kDelete, "Delete"},
        {scan::kCtrlPrintScreen, "Ctrl+KeyPad? (r)"},
        {scan::kCtrlLeft, "Ctrl+ArrowLeft"},
        {scan::kCtrlRight, "Ctrl+ArrowRight"},
        {scan::kCtrlEnd, "Ctrl+End"},
        {scan::kCtrlPageDown, "Ctrl+PageDown"},
        {scan::kCtrlHome, "Ctrl+Home"},
        {scan::kCtrlPageUp, "Ctrl+PageUp"},
        {scan::kCtrlUp, "Ctrl+ArrowUp"},
        {scan::kCtrlKeypadMinus, "Ctrl+KeyPadMinus"},
        {scan::kCtrlKeypad5, "Ctrl+KeyPad5"},
        {scan::kCtrlKeypadPlus, "Ctrl+KeyPadPlus"},
        {scan::kCtrlDown, "Ctrl+ArrowDown"},
        {scan::kCtrlInsert, "Ctrl+Insert"},
        {scan::kCtrlDelete, "Ctrl+Delete"},
        {scan::kCtrlKeypadSlash, "Ctrl+KeyPadSlash"},
        {scan::kCtrlKeypadAsterisk, "Ctrl+KeyPadAsterisk"},
        {scan::kAltHome, "Alt+Home"},
        {scan::kAltUp, "Alt+ArrowUp"},
        {scan::kAltPageUp, "Alt+PageUp"},
        {scan::kAltLeft, "Alt+ArrowLeft"},
        {scan::kAltRight, "Alt+ArrowRight"},
        {scan::kAltEnd, "Alt+End"},
        {scan::kAltDown, "Alt+ArrowDown"},
        {scan::kAltPageDown, "Alt+PageDown"},
        {scan::kAltInsert, "Alt+Insert"},
        {scan::kAltDelete, "Alt+Delete"},
        {scan::kAltKeypadSlash, "Alt+KeyPadSlash"},
        {scan::kAltKeypadEnter, "Alt+KeyPadEnter"},
    };
    for (const auto& [scan, name] : fixed) {
        names[scan] = name;
    }
    std::array<ExtendedKey, 256> keys;
    for (int scan = 0; scan < 256; ++scan) {
        std::string name = names[scan];
        if (name.empty()) {
            // The low codes have no printable character to show after the number.
            name = "Unknown:" + platform::IntegerText16(static_cast<std::int16_t>(scan));
            // Codes 0 to 15 get the number alone; a higher unnamed code, such as 200 if no list
            // names it, also gets " = " and the character of code 200.
            if (scan > 15) {
                name += " = " + platform::CharFromCode(scan);
            }
        }
        keys[scan] = Classify(std::move(name));
    }
    return keys;
}

std::int16_t Truth(bool value) {
    return value ? -1 : 0;
}

// Every text field of KeyInfo is written through here, which keeps it at its fixed width.
void SetText(std::string& field, const std::string& text, int width) {
    field = platform::FixedWidthText(text, width);
}

}  // namespace

const ExtendedKey& ExtendedKeyFor(int scanCode) {
    // Built on the first call and kept for the run; masking with 255 keeps any int inside the
    // table, so 300 reads entry 44 and -1 reads entry 255.
    static const std::array<ExtendedKey, 256> keys = BuildExtendedKeys();
    return keys[static_cast<std::size_t>(scanCode & 255)];
}

std::string OneByteKeyDescription(int code) {
    const std::string own = platform::CharFromCode(code);
    // The control codes with texts of their own are tested before the generic checks, so they
    // never get the plain Ctrl+ letter form.
    switch (code) {
        case control::kBell:
            return "Beep (Ctrl-G)";
        case control::kBackspace:
            return "Backspace (Ctrl-H)";
        case control::kTab:
            return "Tab Key (TAB/Ctrl-I)";
        case control::kLineFeed:
            return "Line Feed (Ctrl-J)";
        case control::kFormFeed:
            return "Form Feed (Ctrl-L)";
        case control::kCarriageReturn:
            return "Enter (Enter/Ctrl-M)";
        case control::kEscape:
            return "Escape (ESC/Ctrl-[)";
        case control::kCursorRight:
            return "Move Cursor Right";
        case control::kCursorLeft:
            return "Move Cursor Left";
        case control::kCursorUp:
            return "Move Cursor Up";
        case control::kCursorDown:
            return "Move Cursor Down";
        case control::kSpace:
            return "SpaceBar";
        default:
            break;
    }
    if (control::IsCtrlLetter(code)) {
        return "Ctrl+" + platform::CharFromCode(control::LetterOfCtrl(code));
    }
    if (code >= '0' && code <= '9') {
        return "Numeral: " + own;
    }
    if (code >= 'A' && code <= 'Z') {
        return "Uppercase: " + own;
    }
    if (code >= 'a' && code <= 'z') {
        return "Lowercase: " + own;
    }
    // Digits and letters were caught above, so the remaining codes above the space up to kDelete
    // count as punctuation; anything else, such as a code above kDelete, is Unknown Other.
    if (code > control::kSpace && code <= control::kDelete) {
        return "Punctuation: " + own;
    }
    return "Unknown Other";
}

std::string ReadKey() {
    // Cleared first so no field of the previous key survives; an empty poll then sets only KeyChar
    // and NoChar, leaving HasKey 0.
    KeyInfo = KeyRecord{};

    const std::string entry = platform::PollKey();
    SetText(KeyInfo.KeyChar, entry, kKeyCharWidth);
    if (platform::TextEqual(entry, "")) {
        KeyInfo.NoChar = -1;
        return "";
    }
    KeyInfo.HasKey = -1;

    const int first = platform::CodeOfChar(entry);
    // A nonzero first byte is a one-byte key; KeyChar, already one character wide, starts as the
    // shown form and is the return value.
    if (first > 0) {
        KeyInfo.Ascii = static_cast<std::int16_t>(first);
        SetText(KeyInfo.Shown, KeyInfo.KeyChar, kShownWidth);
        SetText(KeyInfo.KeyDescription, OneByteKeyDescription(first), kKeyDescriptionWidth);
        if (first == control::kSpace) {
            SetText(KeyInfo.KeyName, "SPACE", kKeyNameWidth);
        }
        // Any code below the space sets Ctrl, including those with their own descriptions.
        KeyInfo.Ctrl = Truth(first < control::kSpace);
        // Line-end and cursor codes are shown as a blank.
        if ((first >= control::kLineFeed && first <= control::kCarriageReturn) ||
            (first >= control::kCursorRight && first <= control::kCursorDown)) {
            SetText(KeyInfo.Shown, SpaceChar, kShownWidth);
        }
        return KeyInfo.KeyChar;
    }

    // An extended key: the scan code is the entry's last byte, so a lone 0 is scan code 0.
    const int scan = platform::CodeOfChar(platform::RightPart(entry, 1));
    KeyInfo.Scan = static_cast<std::int16_t>(scan);
    // An extended key has no character: KeyChar is blanked, the raw entry goes to KeyCode, and
    // NoChar is set as for an empty poll, with HasKey -1 telling the two apart.
    SetText(KeyInfo.KeyChar, " ", kKeyCharWidth);
    SetText(KeyInfo.KeyCode, entry, kKeyCodeWidth);
    KeyInfo.NoChar = -1;
    const ExtendedKey& key = ExtendedKeyFor(scan);
    // KeyName keeps only its first 10 characters, so "Ctrl+ArrowRight" is stored as "Ctrl+Arrow",
    // and the description is copied from that cut name.
    SetText(KeyInfo.KeyName, key.name, kKeyNameWidth);
    KeyInfo.Ctrl = Truth(key.ctrl);
    KeyInfo.Alt = Truth(key.alt);
    KeyInfo.Shift = Truth(key.shift);
    KeyInfo.FunctionKey = Truth(key.functionKey);
    KeyInfo.Arrow = Truth(key.arrow);
    KeyInfo.Movement = Truth(key.movement);
    KeyInfo.KeyPad = Truth(key.keyPad);
    SetText(KeyInfo.KeyDescription, KeyInfo.KeyName, kKeyDescriptionWidth);
    // Extended keys return an empty text like an empty poll; callers read KeyInfo.KeyName to see
    // which key it was.
    return "";
}

}  // namespace console

#include "console/key_reader.h"

#include <array>
#include <utility>

#include "console/shared_constants.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/texts.h"

namespace console {

KeyRecord KeyInfo;

namespace {

// Characters of the scan codes 16 to 53 in keyboard order; "?" where a key has none.
const std::string kKeyboardRow = "QWERTYUIOP[]??ASDFGHJKL;'`?\\ZXCVBNM,./";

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
    for (const char* prefix : {"Ctrl+", "Alt+", "Shift+"}) {
        if (StartsWith(name, prefix)) {
            part = name.substr(std::string(prefix).size());
            key.ctrl = prefix[0] == 'C';
            key.alt = prefix[0] == 'A';
            key.shift = prefix[0] == 'S';
        }
    }
    const bool unnamed = StartsWith(name, "Unknown:");
    if (!unnamed) {
        key.functionKey = part.size() >= 2 && part[0] == 'F' && part[1] >= '0' && part[1] <= '9';
        key.arrow = StartsWith(part, "Arrow");
        key.movement =
            key.arrow || part == "Home" || part == "End" || part == "PageUp" || part == "PageDown";
        key.keyPad = StartsWith(part, "KeyPad");
    }
    key.name = std::move(name);
    return key;
}

std::array<ExtendedKey, 256> BuildExtendedKeys() {
    std::array<std::string, 256> names;
    for (int scan = 16; scan <= 53; ++scan) {
        names[scan] = std::string("Alt+") += platform::MidPart(kKeyboardRow, scan - 15, 1);
    }
    for (int scan = 59; scan <= 68; ++scan) {
        names[scan] = "F" + Number(scan - 58);
    }
    for (int scan = 84; scan <= 93; ++scan) {
        names[scan] = "Shift+F" + Number(scan - 83);
    }
    for (int scan = 94; scan <= 103; ++scan) {
        names[scan] = "Ctrl+F" + Number(scan - 93);
    }
    for (int scan = 104; scan <= 113; ++scan) {
        names[scan] = "Alt+F" + Number(scan - 103);
    }
    for (int scan = 120; scan <= 128; ++scan) {
        names[scan] = "Alt+" + Number(scan - 119);
    }
    const std::pair<int, const char*> fixed[] = {
        {3, "Ctrl+@"},
        {55, "Alt+KeyPadAsterisk"},
        {71, "Home"},
        {72, "ArrowUp"},
        {73, "PageUp"},
        {74, "Alt+KeyPadMinus"},
        {75, "ArrowLeft"},
        {76, "KeyPad5"},
        {77, "ArrowRight"},
        {78, "Alt+KeyPadPlus"},
        {79, "End"},
        {80, "ArrowDown"},
        {81, "PageDown"},
        {82, "Insert"},
        {83, "Delete"},
        {114, "Ctrl+KeyPad? (r)"},
        {115, "Ctrl+ArrowLeft"},
        {116, "Ctrl+ArrowRight"},
        {117, "Ctrl+End"},
        {118, "Ctrl+PageDown"},
        {119, "Ctrl+Home"},
        {129, "Alt+0"},
        {130, "Alt+-"},
        {131, "Alt+="},
        {132, "Ctrl+PageUp"},
        {133, "F11"},
        {134, "F12"},
        {135, "Shift+F11"},
        {136, "Shift+F12"},
        {137, "Ctrl+F11"},
        {138, "Ctrl+F12"},
        {139, "Alt+F11"},
        {140, "Alt+F12"},
        {141, "Ctrl+ArrowUp"},
        {142, "Ctrl+KeyPadMinus"},
        {143, "Ctrl+KeyPad5"},
        {144, "Ctrl+KeyPadPlus"},
        {145, "Ctrl+ArrowDown"},
        {146, "Ctrl+Insert"},
        {147, "Ctrl+Delete"},
        {149, "Ctrl+KeyPadSlash"},
        {150, "Ctrl+KeyPadAsterisk"},
        {151, "Alt+Home"},
        {152, "Alt+ArrowUp"},
        {153, "Alt+PageUp"},
        {155, "Alt+ArrowLeft"},
        {157, "Alt+ArrowRight"},
        {159, "Alt+End"},
        {160, "Alt+ArrowDown"},
        {161, "Alt+PageDown"},
        {162, "Alt+Insert"},
        {163, "Alt+Delete"},
        {164, "Alt+KeyPadSlash"},
        {166, "Alt+KeyPadEnter"},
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

void SetText(std::string& field, const std::string& text, int width) {
    field = platform::FixedWidthText(text, width);
}

}  // namespace

const ExtendedKey& ExtendedKeyFor(int scanCode) {
    static const std::array<ExtendedKey, 256> keys = BuildExtendedKeys();
    return keys[static_cast<std::size_t>(scanCode & 255)];
}

std::string OneByteKeyDescription(int code) {
    const std::string own = platform::CharFromCode(code);
    switch (code) {
        case 7:
            return "Beep (Ctrl-G)";
        case 8:
            return "Backspace (Ctrl-H)";
        case 9:
            return "Tab Key (TAB/Ctrl-I)";
        case 10:
            return "Line Feed (Ctrl-J)";
        case 12:
            return "Form Feed (Ctrl-L)";
        case 13:
            return "Enter (Enter/Ctrl-M)";
        case 27:
            return "Escape (ESC/Ctrl-[)";
        case 28:
            return "Move Cursor Right";
        case 29:
            return "Move Cursor Left";
        case 30:
            return "Move Cursor Up";
        case 31:
            return "Move Cursor Down";
        case 32:
            return "SpaceBar";
        default:
            break;
    }
    if (code >= 1 && code <= 26) {
        return "Ctrl+" + platform::CharFromCode(code + 64);
    }
    if (code >= 48 && code <= 57) {
        return "Numeral: " + own;
    }
    if (code >= 65 && code <= 90) {
        return "Uppercase: " + own;
    }
    if (code >= 97 && code <= 122) {
        return "Lowercase: " + own;
    }
    if (code >= 33 && code <= 127) {
        return "Punctuation: " + own;
    }
    return "Unknown Other";
}

std::string ReadKey() {
    KeyInfo = KeyRecord{};

    const std::string entry = platform::PollKey();
    SetText(KeyInfo.KeyChar, entry, kKeyCharWidth);
    if (platform::TextEqual(entry, "")) {
        KeyInfo.NoChar = -1;
        return "";
    }
    KeyInfo.HasKey = -1;

    const int first = platform::CodeOfChar(entry);
    if (first > 0) {
        KeyInfo.Ascii = static_cast<std::int16_t>(first);
        SetText(KeyInfo.Shown, KeyInfo.KeyChar, kShownWidth);
        SetText(KeyInfo.KeyDescription, OneByteKeyDescription(first), kKeyDescriptionWidth);
        if (first == 32) {
            SetText(KeyInfo.KeyName, "SPACE", kKeyNameWidth);
        }
        KeyInfo.Ctrl = Truth(first <= 31);
        if ((first >= 10 && first <= 13) || (first >= 28 && first <= 31)) {
            SetText(KeyInfo.Shown, SpaceChar, kShownWidth);
        }
        return KeyInfo.KeyChar;
    }

    // An extended key: the scan code is the entry's last byte, so a lone 0 is scan code 0.
    const int scan = platform::CodeOfChar(platform::RightPart(entry, 1));
    KeyInfo.Scan = static_cast<std::int16_t>(scan);
    SetText(KeyInfo.KeyChar, " ", kKeyCharWidth);
    SetText(KeyInfo.KeyCode, entry, kKeyCodeWidth);
    KeyInfo.NoChar = -1;
    const ExtendedKey& key = ExtendedKeyFor(scan);
    SetText(KeyInfo.KeyName, key.name, kKeyNameWidth);
    KeyInfo.Ctrl = Truth(key.ctrl);
    KeyInfo.Alt = Truth(key.alt);
    KeyInfo.Shift = Truth(key.shift);
    KeyInfo.FunctionKey = Truth(key.functionKey);
    KeyInfo.Arrow = Truth(key.arrow);
    KeyInfo.Movement = Truth(key.movement);
    KeyInfo.KeyPad = Truth(key.keyPad);
    SetText(KeyInfo.KeyDescription, KeyInfo.KeyName, kKeyDescriptionWidth);
    return "";
}

}  // namespace console

// The key reader: takes at most one entry from the key queue without waiting and describes it.
#pragma once

#include <cstdint>
#include <string>

namespace console {

// Field widths of the text fields of KeyRecord; every call leaves each field exactly this wide.
constexpr int kKeyCharWidth = 1;
constexpr int kKeyCodeWidth = 2;
constexpr int kKeyNameWidth = 10;
constexpr int kKeyDescriptionWidth = 20;
constexpr int kShownWidth = 1;

// Truth values are -1 (true) and 0 (false).
struct KeyRecord {
    std::string KeyChar = std::string(kKeyCharWidth, ' ');  // one-byte key; blank otherwise
    std::string KeyCode = std::string(kKeyCodeWidth, ' ');  // extended entry (0, scan code)
    std::string KeyName = std::string(kKeyNameWidth, ' ');  // extended name, or "SPACE"
    std::string KeyDescription = std::string(kKeyDescriptionWidth, ' ');
    std::string Shown = std::string(kShownWidth, ' ');  // printable form of a one-byte key
    std::int16_t Ascii = 0;                             // 1..255 for a one-byte key
    std::int16_t Scan = 0;                              // scan code of an extended key
    std::int16_t HasKey = 0;
    std::int16_t NoChar = 0;  // no key, or an extended key
    std::int16_t Ctrl = 0;
    std::int16_t Alt = 0;
    std::int16_t Shift = 0;
    std::int16_t FunctionKey = 0;
    std::int16_t Arrow = 0;
    std::int16_t Movement = 0;
    std::int16_t KeyPad = 0;
};

// The last key taken from the queue; written only by ReadKey.
extern KeyRecord KeyInfo;

// Never waits. Returns the character of a one-byte key, or an empty text when the queue was
// empty or the key is an extended one (its name is then in KeyInfo.KeyName).
std::string ReadKey();

// The name (uncut) and class flags of an extended key, for every scan code 0 to 255.
struct ExtendedKey {
    std::string name;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool functionKey = false;
    bool arrow = false;
    bool movement = false;
    bool keyPad = false;
};
const ExtendedKey& ExtendedKeyFor(int scanCode);

// The description of a one-byte key of code 1 to 255 (uncut).
std::string OneByteKeyDescription(int code);

}  // namespace console

/*
 * Tests the desktop platform's display-free conversions, each called directly with fixed inputs
 * and compared with expected strings or characters. The conversions are Latin-1 text to UTF-8 and
 * back, code page 437 byte values to Unicode characters, and an X keysym with its typed text and
 * modifier bits to a key-queue entry. No test shares state with another.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/desktop/clipboard.h"
#include "platform/desktop/cp437.h"
#include "platform/desktop/key_map.h"

namespace platform::desktop {
namespace {

TEST(Latin1Utf8, EveryByteGoesThereAndBack) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const std::string utf8 = Latin1ToUtf8(all);
    // Bytes 0 to 127 stay one byte each and bytes 128 to 255 become two bytes each, so 256 input
    // bytes give 384.
    EXPECT_EQ(utf8.size(), 128u + 2 * 128u);
    EXPECT_EQ(Utf8ToLatin1(utf8), all);
    EXPECT_EQ(Latin1ToUtf8("caf\xe9"), "caf\xc3\xa9");
}

// A complete sequence outside Latin-1 becomes a single '?' whatever its length, while bytes that
// do not form a complete sequence are kept as they are; line endings pass through untouched.
TEST(Latin1Utf8, ForeignCharactersAndBrokenSequences) {
    EXPECT_EQ(Utf8ToLatin1("\xe2\x82\xac 5"), "? 5");    // euro sign: beyond Latin-1
    EXPECT_EQ(Utf8ToLatin1("\xf0\x9f\x98\x80!"), "?!");  // four bytes
    EXPECT_EQ(Utf8ToLatin1("a\xe9z"), "a\xe9z");         // a lone Latin-1 byte stays
    EXPECT_EQ(Utf8ToLatin1("\xc3"), "\xc3");             // cut short at the end
    EXPECT_EQ(Utf8ToLatin1("\xe2\x82x"), "\xe2\x82x");   // cut short in the middle
    EXPECT_EQ(Utf8ToLatin1("line\r\nnext\n"), "line\r\nnext\n");
}

// Byte 0 maps to a blank, low values to pictographs, 127 to a house shape and high values to
// accented letters, shading, box lines and blocks.
TEST(Cp437, Shapes) {
    EXPECT_EQ(Cp437ToUnicode(0), U' ');
    EXPECT_EQ(Cp437ToUnicode(1), U'\u263A');
    EXPECT_EQ(Cp437ToUnicode(13), U'\u266A');
    EXPECT_EQ(Cp437ToUnicode(65), U'A');
    EXPECT_EQ(Cp437ToUnicode(127), U'\u2302');
    EXPECT_EQ(Cp437ToUnicode(130), U'\u00E9');
    EXPECT_EQ(Cp437ToUnicode(176), U'\u2591');
    EXPECT_EQ(Cp437ToUnicode(196), U'\u2500');
    EXPECT_EQ(Cp437ToUnicode(219), U'\u2588');
    EXPECT_EQ(Cp437ToUnicode(225), U'\u00DF');
    EXPECT_EQ(Cp437ToUnicode(255), U'\u00A0');
}

// An extended-key entry is a zero byte followed by the code, e.g. Ext(98) is the two bytes 0 and
// 98.
std::string Ext(int code) {
    return std::string{'\0', static_cast<char>(code)};
}

// Events a test display cannot easily produce; the common keys are sent for real in e2e.
TEST(KeyMap, ModifierPrecedenceAndKeysThatAddNothing) {
    struct Case {
        KeySym keysym;
        std::string text;
        int modifiers;
        std::string entry;
    };
    // The F5, F12 and Home cases show Alt taking precedence over Ctrl and Shift, and Ctrl over
    // Shift. Modifier keys alone, Num Lock and Print give an empty entry, so nothing is queued.
    const Case cases[] = {
        {XK_F5, "", kCtrl | kShift, Ext(98)},
        {XK_F5, "", kAlt | kCtrl, Ext(108)},
        {XK_F12, "", kAlt | kShift, Ext(140)},
        {XK_Home, "", kAlt | kCtrl, Ext(151)},
        {XK_KP_Home, "", 0, Ext(71)},
        {XK_Delete, "\x7f", kCtrl, Ext(147)},
        {XK_KP_Subtract, "-", kAlt | kCtrl, Ext(74)},
        {XK_KP_Enter, "\r", kAlt | kCtrl, Ext(166)},
        {XK_Return, "\r", kCtrl | kShift, "\n"},
        {XK_ISO_Left_Tab, "", kShift, Ext(15)},
        {XK_minus, "-", kAlt | kCtrl, Ext(130)},
        {XK_Shift_L, "", kShift, ""},
        {XK_Control_R, "", kCtrl, ""},
        {XK_Alt_L, "", kAlt, ""},
        {XK_Num_Lock, "", 0, ""},
        {XK_Print, "", 0, ""},
        {XK_2, std::string(1, '\0'), kCtrl, Ext(3)},
        {XK_Q, "Q", kAlt | kShift, Ext(16)},
        {XK_backslash, "\\", kAlt, Ext(43)},
        {XK_question, "?", kAlt, "?"},
        {XK_eacute, "\xe9", 0, "\xe9"},
        {XK_c, "\x03", kCtrl, "\x03"},
        {XK_a, "\x01", kAlt | kCtrl, Ext(30)},  // Ctrl+Alt+A as Alt+A
        {XK_z, "\x1a", kAlt | kCtrl, Ext(44)},  // Ctrl+Alt+Z as Alt+Z
    };
    // The keysym's name and the modifier bits in the failure message show which case failed.
    for (const Case& c : cases) {
        EXPECT_EQ(KeyEntryFor(c.keysym, c.text, c.modifiers), c.entry)
            << XKeysymToString(c.keysym) << " with modifiers " << c.modifiers;
    }
}

}  // namespace
}  // namespace platform::desktop

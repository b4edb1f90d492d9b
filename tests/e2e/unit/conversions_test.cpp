#include <gtest/gtest.h>

#include <GL/freeglut.h>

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
    EXPECT_EQ(utf8.size(), 128u + 2 * 128u);
    EXPECT_EQ(Utf8ToLatin1(utf8), all);
    EXPECT_EQ(Latin1ToUtf8("caf\xe9"), "caf\xc3\xa9");
}

TEST(Latin1Utf8, ForeignCharactersAndBrokenSequences) {
    EXPECT_EQ(Utf8ToLatin1("\xe2\x82\xac 5"), "? 5");    // euro sign: beyond Latin-1
    EXPECT_EQ(Utf8ToLatin1("\xf0\x9f\x98\x80!"), "?!");  // four bytes
    EXPECT_EQ(Utf8ToLatin1("a\xe9z"), "a\xe9z");         // a lone Latin-1 byte stays
    EXPECT_EQ(Utf8ToLatin1("\xc3"), "\xc3");             // cut short at the end
    EXPECT_EQ(Utf8ToLatin1("\xe2\x82x"), "\xe2\x82x");   // cut short in the middle
    EXPECT_EQ(Utf8ToLatin1("line\r\nnext\n"), "line\r\nnext\n");
}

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

std::string Ext(int code) {
    return std::string{'\0', static_cast<char>(code)};
}

// Events a test display cannot easily produce; the common keys are sent for real in e2e.
TEST(KeyMap, ModifierPrecedenceAndKeysThatAddNothing) {
    EXPECT_EQ(KeyEntryForSpecial(GLUT_KEY_F5, kCtrl | kShift), Ext(98));
    EXPECT_EQ(KeyEntryForSpecial(GLUT_KEY_F5, kAlt | kCtrl), Ext(108));
    EXPECT_EQ(KeyEntryForSpecial(GLUT_KEY_F12, kAlt | kShift), Ext(140));
    EXPECT_EQ(KeyEntryForSpecial(GLUT_KEY_HOME, kAlt | kCtrl), Ext(151));
    EXPECT_EQ(KeyEntryForSpecial(GLUT_KEY_DELETE, 0), Ext(83));
    for (int key = GLUT_KEY_SHIFT_L; key <= GLUT_KEY_ALT_R; ++key)
        EXPECT_EQ(KeyEntryForSpecial(key, 0), "");
    EXPECT_EQ(KeyEntryForSpecial(GLUT_KEY_NUM_LOCK, 0), "");
    EXPECT_EQ(KeyEntryForCharacter(127, kCtrl), Ext(147));
    EXPECT_EQ(KeyEntryForCharacter(0, kCtrl), Ext(3));
    EXPECT_EQ(KeyEntryForCharacter('Q', kAlt | kShift), Ext(16));
    EXPECT_EQ(KeyEntryForCharacter('\\', kAlt), Ext(43));
    EXPECT_EQ(KeyEntryForCharacter('?', kAlt), "?");
    EXPECT_EQ(KeyEntryForCharacter(0xE9, 0), "\xe9");
    EXPECT_EQ(KeyEntryForCharacter(3, kCtrl), "\x03");
}

TEST(KeyMap, AltWithAControlKeyIsAnExtendedKey) {
    EXPECT_EQ(KeyEntryForCharacter(27, kAlt), Ext(1));
    EXPECT_EQ(KeyEntryForCharacter(8, kAlt), Ext(14));
    EXPECT_EQ(KeyEntryForCharacter(13, kAlt), Ext(28));
    EXPECT_EQ(KeyEntryForCharacter(9, kAlt), Ext(165));
    EXPECT_EQ(KeyEntryForCharacter(1, kAlt | kCtrl), Ext(30));   // Ctrl+Alt+A as Alt+A
    EXPECT_EQ(KeyEntryForCharacter(26, kAlt | kCtrl), Ext(44));  // Ctrl+Alt+Z as Alt+Z
    EXPECT_EQ(KeyEntryForCharacter(27, 0), "\x1b");
    EXPECT_EQ(KeyEntryForCharacter(13, 0), "\r");
}

}  // namespace
}  // namespace platform::desktop

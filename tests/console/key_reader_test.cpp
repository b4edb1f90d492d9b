/*
 * Tests that ReadKey takes one entry from the platform key queue and records it in the shared
 * KeyInfo record. A one-byte entry returns its character and sets Ascii, KeyChar, Shown, Ctrl and
 * a description. A two-byte entry starting with a zero byte returns an empty string and sets Scan,
 * KeyCode, a name from ExtendedKeyFor and seven classification flags. Flags and HasKey/NoChar use
 * -1 for true and 0 for false. Each test starts from an empty queue, and each read must clear
 * every field the previous key set.
 */
#include "console/key_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "console/shared_constants.h"
#include "platform/backend.h"
#include "platform/keys.h"

namespace {

using console::KeyInfo;
using console::ReadKey;

// Cuts the text to width, then pads it with blanks, so the expected value always has exactly width
// characters; Padded("Ctrl+PageDown", 10) gives "Ctrl+PageD".
std::string Padded(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// Builds the two-byte queue entry for an extended key, a zero byte followed by the scan code as
// one byte, the same pair KeyCode is expected to hold afterwards.
std::string Extended(int scan) {
    return std::string(1, '\0') + static_cast<char>(scan);
}

class KeyReaderTest : public ::testing::Test {
  protected:
    // The queue is emptied so that keys pushed but not read by an earlier test cannot be read
    // here.
    void SetUp() override {
        platform::InstallBackend(nullptr);
        platform::DiscardKeys();
        console::SetOneCharacterConstants();
    }
    void TearDown() override { platform::DiscardKeys(); }

    // The push is checked so that a refused entry fails the test instead of passing as an
    // empty-queue read.
    static std::string Read(const std::string& entry) {
        EXPECT_TRUE(platform::PushKey(entry));
        return ReadKey();
    }
};

// Every string field keeps the same width whatever was read, blanks included: 1, 2, 10, 20 and 1
// characters.
void ExpectWidths() {
    EXPECT_EQ(KeyInfo.KeyChar.size(), 1u);
    EXPECT_EQ(KeyInfo.KeyCode.size(), 2u);
    EXPECT_EQ(KeyInfo.KeyName.size(), 10u);
    EXPECT_EQ(KeyInfo.KeyDescription.size(), 20u);
    EXPECT_EQ(KeyInfo.Shown.size(), 1u);
}

// With nothing queued, ReadKey returns an empty string, HasKey is 0 and NoChar is -1.
TEST_F(KeyReaderTest, EmptyQueueLeavesEveryFieldBlankOrZero) {
    EXPECT_EQ(ReadKey(), "");
    ExpectWidths();
    EXPECT_EQ(KeyInfo.KeyChar, " ");
    EXPECT_EQ(KeyInfo.KeyCode, "  ");
    EXPECT_EQ(KeyInfo.KeyName, Padded("", 10));
    EXPECT_EQ(KeyInfo.KeyDescription, Padded("", 20));
    EXPECT_EQ(KeyInfo.Shown, " ");
    EXPECT_EQ(KeyInfo.HasKey, 0);
    EXPECT_EQ(KeyInfo.NoChar, -1);
    EXPECT_EQ(KeyInfo.Ascii, 0);
    EXPECT_EQ(KeyInfo.Scan, 0);
    EXPECT_EQ(KeyInfo.Ctrl, 0);
}

// shownBlank marks codes whose Shown field is a blank instead of the character itself.
struct OneByteCase {
    int code;
    const char* description;
    bool shownBlank;
};

// The cases sit at the edges of each range: control codes, space, punctuation, digits, letters,
// code 127, and codes 128 to 255, all of which are "Unknown Other".
TEST_F(KeyReaderTest, OneByteKeysAreDescribed) {
    const OneByteCase cases[] = {
        {1, "Ctrl+A", false},
        {3, "Ctrl+C", false},
        {6, "Ctrl+F", false},
        {7, "Beep (Ctrl-G)", false},
        {8, "Backspace (Ctrl-H)", false},
        {9, "Tab Key (TAB/Ctrl-I)", false},
        {10, "Line Feed (Ctrl-J)", true},
        {11, "Ctrl+K", true},
        {12, "Form Feed (Ctrl-L)", true},
        {13, "Enter (Enter/Ctrl-M)", true},
        {14, "Ctrl+N", false},
        {26, "Ctrl+Z", false},
        {27, "Escape (ESC/Ctrl-[)", false},
        {28, "Move Cursor Right", true},
        {29, "Move Cursor Left", true},
        {30, "Move Cursor Up", true},
        {31, "Move Cursor Down", true},
        {32, "SpaceBar", false},
        {33, "Punctuation: !", false},
        {47, "Punctuation: /", false},
        {48, "Numeral: 0", false},
        {57, "Numeral: 9", false},
        {58, "Punctuation: :", false},
        {64, "Punctuation: @", false},
        {65, "Uppercase: A", false},
        {90, "Uppercase: Z", false},
        {91, "Punctuation: [", false},
        {96, "Punctuation: `", false},
        {97, "Lowercase: a", false},
        {122, "Lowercase: z", false},
        {123, "Punctuation: {", false},
        {127, "Punctuation: \x7f", false},
        {128, "Unknown Other", false},
        {200, "Unknown Other", false},
        {255, "Unknown Other", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string ch(1, static_cast<char>(c.code));
        EXPECT_EQ(Read(ch), ch);
        ExpectWidths();
        EXPECT_EQ(KeyInfo.KeyChar, ch);
        EXPECT_EQ(KeyInfo.KeyCode, "  ");
        EXPECT_EQ(KeyInfo.KeyDescription, Padded(c.description, 20));
        // Only the space (code 32) gets a KeyName, "SPACE"; every other one-byte key leaves it
        // blank.
        EXPECT_EQ(KeyInfo.KeyName, Padded(c.code == 32 ? "SPACE" : "", 10));
        EXPECT_EQ(KeyInfo.Shown, c.shownBlank ? " " : ch);
        EXPECT_EQ(KeyInfo.Ascii, c.code);
        EXPECT_EQ(KeyInfo.Scan, 0);
        EXPECT_EQ(KeyInfo.HasKey, -1);
        EXPECT_EQ(KeyInfo.NoChar, 0);
        // Ctrl is -1 exactly for codes up to 31, so Escape (27) and the cursor codes 28 to 31
        // count as Ctrl keys as well.
        EXPECT_EQ(KeyInfo.Ctrl, c.code <= 31 ? -1 : 0);
        EXPECT_EQ(KeyInfo.Alt, 0);
        EXPECT_EQ(KeyInfo.Shift, 0);
        EXPECT_EQ(KeyInfo.FunctionKey, 0);
        EXPECT_EQ(KeyInfo.Arrow, 0);
        EXPECT_EQ(KeyInfo.Movement, 0);
        EXPECT_EQ(KeyInfo.KeyPad, 0);
    }
}

// Flags in the order Ctrl, Alt, Shift, FunctionKey, Arrow, Movement, KeyPad.
struct ExtendedCase {
    int scan;
    const char* stored;  // the name as cut to 10 characters
    // Seven characters, one per flag in the order above; '.' expects 0 and any other character
    // expects -1. For example, "C...AM." for scan 115 expects Ctrl, Arrow and Movement.
    const char* flags;
};

// An extended entry returns an empty string with Ascii 0 and NoChar -1. KeyName and KeyDescription
// both hold the same name, cut to 10 characters and then padded to their own widths, so "Unknown:
// 15" is stored as "Unknown: 1".
TEST_F(KeyReaderTest, ExtendedKeysAreNamedAndClassified) {
    const ExtendedCase cases[] = {
        {0, "Unknown: 0", "......."},
        {2, "Unknown: 2", "......."},
        {3, "Ctrl+@", "C......"},
        {4, "Unknown: 4", "......."},
        {15, "Unknown: 1", "......."},
        {16, "Alt+Q", ".A....."},
        {27, "Alt+]", ".A....."},
        {28, "Alt+?", ".A....."},
        {30, "Alt+A", ".A....."},
        {33, "Alt+F", ".A....."},  // the letter F, not a function key
        {41, "Alt+`", ".A....."},
        {43, "Alt+\\", ".A....."},
        {44, "Alt+Z", ".A....."},
        {53, "Alt+/", ".A....."},
        {54, "Unknown: 5", "......."},
        {55, "Alt+KeyPad", ".A....K"},
        {56, "Unknown: 5", "......."},
        {58, "Unknown: 5", "......."},
        {59, "F1", "...F..."},
        {68, "F10", "...F..."},
        {69, "Unknown: 6", "......."},
        {70, "Unknown: 7", "......."},
        {71, "Home", ".....M."},
        {72, "ArrowUp", "....AM."},
        {73, "PageUp", ".....M."},
        {74, "Alt+KeyPad", ".A....K"},
        {75, "ArrowLeft", "....AM."},
        {76, "KeyPad5", "......K"},
        {77, "ArrowRight", "....AM."},
        {78, "Alt+KeyPad", ".A....K"},
        {79, "End", ".....M."},
        {80, "ArrowDown", "....AM."},
        {81, "PageDown", ".....M."},
        {82, "Insert", "......."},
        {83, "Delete", "......."},
        {84, "Shift+F1", "..SF..."},
        {93, "Shift+F10", "..SF..."},
        {94, "Ctrl+F1", "C..F..."},
        {103, "Ctrl+F10", "C..F..."},
        {104, "Alt+F1", ".A.F..."},
        {113, "Alt+F10", ".A.F..."},
        {114, "Ctrl+KeyPa", "C.....K"},
        {115, "Ctrl+Arrow", "C...AM."},
        {116, "Ctrl+Arrow", "C...AM."},
        {117, "Ctrl+End", "C....M."},
        {118, "Ctrl+PageD", "C....M."},
        {119, "Ctrl+Home", "C....M."},
        {120, "Alt+1", ".A....."},
        {128, "Alt+9", ".A....."},
        {129, "Alt+0", ".A....."},
        {130, "Alt+-", ".A....."},
        {131, "Alt+=", ".A....."},
        {132, "Ctrl+PageU", "C....M."},
        {133, "F11", "...F..."},
        {134, "F12", "...F..."},
        {135, "Shift+F11", "..SF..."},
        {136, "Shift+F12", "..SF..."},
        {137, "Ctrl+F11", "C..F..."},
        {138, "Ctrl+F12", "C..F..."},
        {139, "Alt+F11", ".A.F..."},
        {140, "Alt+F12", ".A.F..."},
        {141, "Ctrl+Arrow", "C...AM."},
        {142, "Ctrl+KeyPa", "C.....K"},
        {143, "Ctrl+KeyPa", "C.....K"},
        {145, "Ctrl+Arrow", "C...AM."},
        {146, "Ctrl+Inser", "C......"},
        {147, "Ctrl+Delet", "C......"},
        {148, "Unknown: 1", "......."},
        {149, "Ctrl+KeyPa", "C.....K"},
        {150, "Ctrl+KeyPa", "C.....K"},
        {151, "Alt+Home", ".A...M."},
        {152, "Alt+ArrowU", ".A..AM."},
        {153, "Alt+PageUp", ".A...M."},
        {154, "Unknown: 1", "......."},
        {155, "Alt+ArrowL", ".A..AM."},
        {156, "Unknown: 1", "......."},
        {157, "Alt+ArrowR", ".A..AM."},
        {158, "Unknown: 1", "......."},
        {159, "Alt+End", ".A...M."},
        {160, "Alt+ArrowD", ".A..AM."},
        {161, "Alt+PageDo", ".A...M."},
        {162, "Alt+Insert", ".A....."},
        {163, "Alt+Delete", ".A....."},
        {164, "Alt+KeyPad", ".A....K"},
        {165, "Unknown: 1", "......."},
        {166, "Alt+KeyPad", ".A....K"},
        {167, "Unknown: 1", "......."},
        {255, "Unknown: 2", "......."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scan);
        const std::string entry = Extended(c.scan);
        EXPECT_EQ(Read(entry), "");
        ExpectWidths();
        EXPECT_EQ(KeyInfo.KeyName, Padded(c.stored, 10));
        EXPECT_EQ(KeyInfo.KeyDescription, Padded(c.stored, 20));
        EXPECT_EQ(KeyInfo.KeyCode, entry);
        EXPECT_EQ(KeyInfo.KeyChar, " ");
        EXPECT_EQ(KeyInfo.Shown, " ");
        EXPECT_EQ(KeyInfo.Scan, c.scan);
        EXPECT_EQ(KeyInfo.Ascii, 0);
        EXPECT_EQ(KeyInfo.HasKey, -1);
        EXPECT_EQ(KeyInfo.NoChar, -1);
        const std::string f = c.flags;
        EXPECT_EQ(KeyInfo.Ctrl, f[0] != '.' ? -1 : 0);
        EXPECT_EQ(KeyInfo.Alt, f[1] != '.' ? -1 : 0);
        EXPECT_EQ(KeyInfo.Shift, f[2] != '.' ? -1 : 0);
        EXPECT_EQ(KeyInfo.FunctionKey, f[3] != '.' ? -1 : 0);
        EXPECT_EQ(KeyInfo.Arrow, f[4] != '.' ? -1 : 0);
        EXPECT_EQ(KeyInfo.Movement, f[5] != '.' ? -1 : 0);
        EXPECT_EQ(KeyInfo.KeyPad, f[6] != '.' ? -1 : 0);
    }
}

// Alt with each key of the letter rows, scan codes 16 to 53 in order; "?" where a key has no
// character.
TEST_F(KeyReaderTest, AltWithEveryKeyOfTheLetterRows) {
    // The character for a scan code is at index scan minus 16; for example, scan 30 is index 14,
    // giving "Alt+A". The size check keeps the loop below inside the string.
    const std::string row = "QWERTYUIOP[]??ASDFGHJKL;'`?\\ZXCVBNM,./";
    ASSERT_EQ(row.size(), 38u);
    for (int scan = 16; scan <= 53; ++scan) {
        // Appending a single char to the temporary gives "Alt+" followed by that one character.
        const std::string name = std::string("Alt+") += row[static_cast<std::size_t>(scan - 16)];
        SCOPED_TRACE(name);
        EXPECT_EQ(Read(Extended(scan)), "");
        EXPECT_EQ(KeyInfo.KeyName, Padded(name, 10));
        EXPECT_EQ(KeyInfo.Alt, -1);
    }
    // The uncut names from ExtendedKeyFor for scans 39 and 40 must match the row's semicolon and
    // quote, at indexes 23 and 24.
    EXPECT_EQ(console::ExtendedKeyFor(39).name, "Alt+;");
    EXPECT_EQ(console::ExtendedKeyFor(40).name, "Alt+'");
}

// An unnamed code is named "Unknown: " plus its decimal value; some of them add " = " and the
// code's own byte. Named codes keep names longer than KeyName's 10 characters. The loop checks
// that no code from 0 to 255 is left without a name.
TEST_F(KeyReaderTest, UncutNamesOfTheUnnamedCodes) {
    EXPECT_EQ(console::ExtendedKeyFor(0).name, "Unknown: 0");
    EXPECT_EQ(console::ExtendedKeyFor(15).name, "Unknown: 15");
    EXPECT_EQ(console::ExtendedKeyFor(54).name, "Unknown: 54 = 6");
    EXPECT_EQ(console::ExtendedKeyFor(70).name, "Unknown: 70 = F");
    EXPECT_EQ(console::ExtendedKeyFor(200).name, "Unknown: 200 = \xc8");
    EXPECT_EQ(console::ExtendedKeyFor(114).name, "Ctrl+KeyPad? (r)");
    EXPECT_EQ(console::ExtendedKeyFor(150).name, "Ctrl+KeyPadAsterisk");
    for (int scan = 0; scan < 256; ++scan) {
        EXPECT_FALSE(console::ExtendedKeyFor(scan).name.empty()) << scan;
    }
}

// A lone zero byte is read as scan code 0; KeyCode then holds that byte and a blank, padded to its
// two-character width.
TEST_F(KeyReaderTest, LoneZeroByteIsScanCodeZero) {
    EXPECT_EQ(Read(std::string(1, '\0')), "");
    EXPECT_EQ(KeyInfo.KeyName, Padded("Unknown: 0", 10));
    EXPECT_EQ(KeyInfo.KeyCode, std::string(1, '\0') + " ");
    EXPECT_EQ(KeyInfo.Scan, 0);
    EXPECT_EQ(KeyInfo.HasKey, -1);
    EXPECT_EQ(KeyInfo.NoChar, -1);
}

TEST_F(KeyReaderTest, NothingOfOneKeySurvivesIntoTheNext) {
    // Each key sets fields the next one must clear again.
    Read(Extended(152));  // Alt+ArrowUp: Alt, Arrow, Movement, a name and a code
    Read("A");
    EXPECT_EQ(KeyInfo.KeyName, Padded("", 10));
    EXPECT_EQ(KeyInfo.KeyCode, "  ");
    EXPECT_EQ(KeyInfo.Scan, 0);
    EXPECT_EQ(KeyInfo.NoChar, 0);
    EXPECT_EQ(KeyInfo.Alt, 0);
    EXPECT_EQ(KeyInfo.Arrow, 0);
    EXPECT_EQ(KeyInfo.Movement, 0);

    // The space leaves "SPACE" in KeyName and sets Ascii, Shown and KeyChar, all of which the
    // following extended key must overwrite or clear.
    Read(" ");           // SPACE in KeyName
    Read(Extended(94));  // Ctrl+F1
    EXPECT_EQ(KeyInfo.Ascii, 0);
    EXPECT_EQ(KeyInfo.Shown, " ");
    EXPECT_EQ(KeyInfo.KeyChar, " ");
    EXPECT_EQ(KeyInfo.KeyName, Padded("Ctrl+F1", 10));

    Read(std::string(1, '\x03'));  // Ctrl+C: Ctrl only
    EXPECT_EQ(KeyInfo.FunctionKey, 0);
    EXPECT_EQ(KeyInfo.Ctrl, -1);

    // After KeyPad5, a read from the empty queue must reset HasKey, KeyPad, Scan and every text
    // field to blanks.
    Read(Extended(76));  // KeyPad5
    EXPECT_EQ(ReadKey(), "");
    EXPECT_EQ(KeyInfo.HasKey, 0);
    EXPECT_EQ(KeyInfo.KeyPad, 0);
    EXPECT_EQ(KeyInfo.Scan, 0);
    EXPECT_EQ(KeyInfo.KeyName, Padded("", 10));
    EXPECT_EQ(KeyInfo.KeyDescription, Padded("", 20));
    EXPECT_EQ(KeyInfo.KeyCode, "  ");
}

// Entries come out in the order they were pushed, each one only once; the third read finds the
// queue empty.
TEST_F(KeyReaderTest, EachEntryIsTakenOnce) {
    ASSERT_TRUE(platform::PushKey("x"));
    ASSERT_TRUE(platform::PushKey(Extended(71)));
    EXPECT_EQ(ReadKey(), "x");
    EXPECT_EQ(ReadKey(), "");
    EXPECT_EQ(KeyInfo.Scan, 71);
    EXPECT_EQ(ReadKey(), "");
    EXPECT_EQ(KeyInfo.HasKey, 0);
}

}  // namespace

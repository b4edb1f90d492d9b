/*
 * Checks the byte-string helpers. UpperCase changes only a to z, the trims remove only spaces, and
 * LeftPart, RightPart and MidPart use 1-based positions and clamp counts that are out of range.
 * FindPosition returns a 1-based index or 0. Comparisons are exact and work on unsigned bytes. The
 * tests sit inside namespace platform so the helpers can be called unqualified.
 */
#include "platform/texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace platform {
namespace {

TEST(Texts, CaseAndTrimming) {
    EXPECT_EQ(UpperCase("abc xyz AZ 09 {}`@"), "ABC XYZ AZ 09 {}`@");
    EXPECT_EQ(UpperCase("\xE4\xFF"), "\xE4\xFF");  // only a to z
    EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
    EXPECT_EQ(TrimRight("  a b  "), "  a b");
    EXPECT_EQ(TrimLeft("\t a"), "\t a");
    EXPECT_EQ(TrimRight("a \t"), "a \t");
    EXPECT_EQ(TrimLeft("   "), "");
    EXPECT_EQ(TrimRight(""), "");
}

// Negative counts give an empty string. A MidPart start of 0 or less acts as 1, a start past the
// end gives an empty string, and a length that runs past the end stops at the end, e.g. start 5,
// length 10 of "abcdef" gives "ef".
TEST(Texts, PartsClampTheirCounts) {
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {LeftPart("abcdef", 2), "ab"},    {LeftPart("abc", 10), "abc"},
        {LeftPart("abc", 0), ""},         {LeftPart("abc", -4), ""},
        {RightPart("abcdef", 2), "ef"},   {RightPart("abc", 10), "abc"},
        {RightPart("abc", -1), ""},       {MidPart("abcdef", 3), "cdef"},
        {MidPart("abcdef", 6), "f"},      {MidPart("abcdef", 7), ""},
        {MidPart("abc", 0), "abc"},       {MidPart("abc", -3), "abc"},
        {MidPart("abcdef", 2, 3), "bcd"}, {MidPart("abcdef", 5, 10), "ef"},
        {MidPart("abcdef", 2, 0), ""},    {MidPart("abcdef", 9, 1), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

// An empty needle matches at the start position (1 by default, or 3 when given) but gives 0 in an
// empty haystack. A start of 0 acts as 1, a start past the end gives 0, and embedded NUL bytes are
// compared like any other byte.
TEST(Texts, FindPosition) {
    EXPECT_EQ(FindPosition("name.part.ext", "."), 5);
    EXPECT_EQ(FindPosition("name.part.ext", ".", 6), 10);
    EXPECT_EQ(FindPosition("abc", "x"), 0);
    EXPECT_EQ(FindPosition("abc", "abcd"), 0);
    EXPECT_EQ(FindPosition("", "a"), 0);
    EXPECT_EQ(FindPosition("", ""), 0);
    EXPECT_EQ(FindPosition("abc", ""), 1);
    EXPECT_EQ(FindPosition("abc", "", 3), 3);
    EXPECT_EQ(FindPosition("abc", "c", 4), 0);
    EXPECT_EQ(FindPosition("abc", "a", 0), 1);
    EXPECT_EQ(FindPosition(std::string("a\0b", 3), std::string("\0b", 2)), 2);
    EXPECT_EQ(FindPosition("aBc", "b"), 0);  // byte-exact
}

TEST(Texts, CharactersAndRepeats) {
    EXPECT_EQ(CharFromCode(65), "A");
    EXPECT_EQ(CharFromCode(0), std::string(1, '\0'));
    // The code is taken modulo 256: 256 + 66 = 322 gives 66, which is "B".
    EXPECT_EQ(CharFromCode(256 + 66), "B");
    EXPECT_EQ(CodeOfChar("A"), 65);
    EXPECT_EQ(CodeOfChar("\xFF"), 255);  // unsigned
    EXPECT_EQ(CodeOfChar(""), 0);
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Spaces(0), "");
    EXPECT_EQ(Spaces(-2), "");
    EXPECT_EQ(RepeatChar(4, '0'), "0000");
    EXPECT_EQ(RepeatChar(-1, '0'), "");
}

TEST(Texts, EqualityAndOrder) {
    EXPECT_TRUE(TextEqual("abc", "abc"));
    EXPECT_FALSE(TextEqual("abc", "abc "));
    EXPECT_FALSE(TextEqual("abc", "ABC"));
    EXPECT_TRUE(TextEqual("", ""));
    EXPECT_LT(TextOrder("ab", "abc"), 0);  // a prefix first
    EXPECT_GT(TextOrder("abc", "ab"), 0);
    EXPECT_EQ(TextOrder("abc", "abc"), 0);
    // Byte order puts upper case before lower case, so "B" (66) sorts before "a" (97), and 0x80
    // sorts after 0x7F because bytes are unsigned.
    EXPECT_LT(TextOrder("B", "a"), 0);
    EXPECT_GT(TextOrder("\x80", "\x7F"), 0);  // unsigned bytes
    EXPECT_LT(TextOrder("", "\x01"), 0);
}

// Pads with spaces or cuts to exactly the width, and a width of 0 or less gives an empty string.
TEST(Texts, FixedWidthText) {
    EXPECT_EQ(FixedWidthText("ab", 4), "ab  ");
    EXPECT_EQ(FixedWidthText("abcdef", 3), "abc");
    EXPECT_EQ(FixedWidthText("abc", 3), "abc");
    EXPECT_EQ(FixedWidthText("abc", 0), "");
    EXPECT_EQ(FixedWidthText("abc", -1), "");
    EXPECT_EQ(FixedWidthText("", 2), "  ");
}

}  // namespace
}  // namespace platform

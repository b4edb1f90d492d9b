/*
 * Tests the text helpers: minimum-width hexadecimal and fixed-count binary formatting, decimal
 * text, padding, trimming, reversal, and search for the last occurrence of a substring. The search
 * returns a 16-bit, 1-based position and reads 0 when nothing is found or the position does not
 * fit.
 */
#include "cipher/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace cipher {
namespace {

TEST(TextHelpers, HexWidthsAreMinimums) {
    struct Case {
        std::string got, want;
    };
    // The width is a minimum: values that need more digits keep them all, as Hex2(4096) gives
    // 1000. Negative values print as 64-bit two's complement, 16 digits.
    const Case cases[] = {
        {Hex2(0), "00"},
        {Hex2(10), "0A"},
        {Hex2(255), "FF"},
        {Hex2(4096), "1000"},
        {Hex8(255), "000000FF"},
        {Hex4(-1), "FFFFFFFFFFFFFFFF"},
        {Hex2(-2), "FFFFFFFFFFFFFFFE"},
        {Hex4(0xABC), "0ABC"},
        {Hex8(0xDEADBEEF), "DEADBEEF"},
        {Hex8(0x123456789), "123456789"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(TextHelpers, BinaryDigits) {
    struct Case {
        std::int64_t value;
        std::int16_t count;
        std::string want;
    };
    // Only the lowest count bits are printed, most significant first; 0x1F0 has 0000 as its low
    // four bits.
    const Case cases[] = {
        {5, 8, "00000101"},    {5, 0, ""},         {-1, 4, "1111"},
        {0x96, 8, "10010110"}, {0x1F0, 4, "0000"}, {INT64_MIN, 64, "1" + std::string(63, '0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BinaryDigits(c.value, c.count), c.want) << c.value;
    // Counts outside 0-64 give all 64 bits.
    EXPECT_EQ(BinaryDigits(5, -1), std::string(61, '0') + "101");
    EXPECT_EQ(BinaryDigits(5, 65), std::string(61, '0') + "101");
    EXPECT_EQ(BinaryDigits(-1, INT16_MIN), std::string(64, '1'));
}

TEST(TextHelpers, NumText) {
    EXPECT_EQ(NumText(0), "0");
    EXPECT_EQ(NumText(42), "42");
    EXPECT_EQ(NumText(-7), "-7");
    // INT64_MIN has no positive counterpart, yet its full digits still come out.
    EXPECT_EQ(NumText(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(NumText(4294967295), "4294967295");
}

TEST(TextHelpers, Padding) {
    EXPECT_EQ(PadLeft("7", "0", 3), "007");
    // Text already at or past the requested length comes back unchanged.
    EXPECT_EQ(PadLeft("1234", "0", 2), "1234");
    EXPECT_EQ(PadLeft("1234", "0", 4), "1234");
    EXPECT_EQ(PadRight("ab", "-", 4), "ab--");
    EXPECT_EQ(PadLeft("ab", "xyz", 4), "xxab");  // only the first pad character counts
    EXPECT_EQ(PadRight("ab", "xyz", 5), "abxxx");
    EXPECT_EQ(PadLeft("", "0", 2), "00");
    // Zero and negative lengths, down to INT16_MIN, ask for no padding.
    for (std::int16_t length : {std::int16_t{0}, std::int16_t{-5}, std::int16_t{INT16_MIN}}) {
        EXPECT_EQ(PadLeft("abc", "0", length), "abc");
        EXPECT_EQ(PadRight("abc", "0", length), "abc");
    }
    // Nothing to fill with: the text stays as it is.
    EXPECT_EQ(PadLeft("ab", "", 5), "ab");
    EXPECT_EQ(PadRight("ab", "", 5), "ab");
}

TEST(TextHelpers, Trimming) {
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\t a "), "\t a");  // a tab is not a blank here
    EXPECT_EQ(TrimSpaces("     "), "");
    EXPECT_EQ(TrimSpaces(""), "");
    // TrimWhitespace strips spaces, tabs, CR and LF at both ends but keeps them inside the text.
    EXPECT_EQ(TrimWhitespace("\t a b \r\n"), "a b");
    EXPECT_EQ(TrimWhitespace(" \t\r\n \n"), "");
    EXPECT_EQ(TrimWhitespace("a\tb"), "a\tb");
    EXPECT_EQ(TrimWhitespace("\n\n\na \t b\t\t\t\t"), "a \t b");
    EXPECT_EQ(TrimWhitespace(""), "");
}

TEST(TextHelpers, ReverseText) {
    EXPECT_EQ(ReverseText("abc"), "cba");
    EXPECT_EQ(ReverseText(""), "");
    // Embedded NUL bytes are reversed like any other byte, so the whole string length counts, not
    // a C-string end.
    EXPECT_EQ(ReverseText(std::string("a\0b", 3)), std::string("b\0a", 3));
}

TEST(TextHelpers, LastPosition) {
    struct Case {
        std::string text, search;
        std::int16_t start, want;
    };
    // Results are 1-based positions of the last match, 0 when there is none: in a.b.c the dots are
    // at 2 and 4.
    const Case cases[] = {
        {"a.b.c", ".", 0, 4},   {"name.part.ext", ".", 0, 10},
        {"abcabc", "bc", 0, 5}, {"aaa", "aa", 0, 2},  // overlapping occurrences count
        {"abc", "x", 0, 0},     {"abc", "abcd", 0, 0},
        {"", ".", 0, 0},        {"", "", 0, 0},
        {"abc", "", 0, 4},                             // one past the end
        {"a.b.c", ".", 3, 2},                          // counted from the start position
        {"a.b.c", ".", 5, 0},   {"a.b.c", ".", 9, 0},  // start past the end
        {"abc", "abc", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LastPosition(c.text, c.search, c.start), c.want)
            << "'" << c.text << "' '" << c.search << "' " << c.start;
    }
}

TEST(TextHelpers, LastPositionNoCase) {
    EXPECT_EQ(LastPositionNoCase("File.TXT", ".txt", 0), 5);
    // Case-sensitive search misses .TXT and so gives 0.
    EXPECT_EQ(LastPosition("File.TXT", ".txt", 0), 0);
    EXPECT_EQ(LastPositionNoCase("a.B.b", "b", 0), 5);
    EXPECT_EQ(LastPositionNoCase("\xC4.\xE4", "\xC4", 0), 1);  // only a-z change case
}

TEST(TextHelpers, LongTextsAtThe16BitLimit) {
    // 32766 x characters plus the dot make 32767 characters, the largest position an int16 holds.
    const std::string text = std::string(32766, 'x') + ".";
    EXPECT_EQ(LastPosition(text, ".", 0), 32767);
    // A position the 16-bit result cannot hold reads as not found.
    EXPECT_EQ(LastPosition(text, "", 0), 0);
    // With 40000 characters before it, the dot sits at 40001, which overflows the result, so 0.
    EXPECT_EQ(LastPosition(std::string(40000, 'x') + ".", ".", 0), 0);
    // A match at 1 is still found behind a long tail, so a long text is not refused for its length
    // alone.
    EXPECT_EQ(LastPosition("." + std::string(40000, 'x'), ".", 0), 1);
    // The last of 40001 bytes comes first, so the reversal is not cut at a 16-bit length.
    EXPECT_EQ(ReverseText(std::string(40000, 'x') + "y").front(), 'y');
}

}  // namespace
}  // namespace cipher

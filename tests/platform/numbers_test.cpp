// Numbers as text: integers, hexadecimal and reals.
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using platform::HexText;
using platform::IntegerText;
using platform::IntegerText16;

// Non-negative values get a leading space where a minus sign would go. INT64_MIN prints in full,
// and IntegerText16 covers the 16-bit limits.
TEST(Numbers, IntegerText) {
    EXPECT_EQ(IntegerText(0), " 0");
    EXPECT_EQ(IntegerText(42), " 42");
    EXPECT_EQ(IntegerText(-7), "-7");
    EXPECT_EQ(IntegerText(INT64_MAX), " 9223372036854775807");
    EXPECT_EQ(IntegerText(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(IntegerText16(32767), " 32767");
    EXPECT_EQ(IntegerText16(-32768), "-32768");
}

TEST(Numbers, HexText) {
    // Upper-case digits with no leading zeros. Negative values show their 64-bit two's-complement
    // pattern, so -1 gives sixteen F's.
    EXPECT_EQ(HexText(0), "0");
    EXPECT_EQ(HexText(10), "A");
    EXPECT_EQ(HexText(255), "FF");
    EXPECT_EQ(HexText(4096), "1000");
    EXPECT_EQ(HexText(0xDEADBEEF), "DEADBEEF");
    EXPECT_EQ(HexText(-1), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(HexText(INT64_MIN), "8000000000000000");
    EXPECT_EQ(HexText(INT64_MAX), "7FFFFFFFFFFFFFFF");
}

// Non-negative values lead with a space, -0.0 prints as " 0", and a leading 0 before the point is
// dropped (" .25"). Up to 16 significant digits are kept, otherwise the D form is used. For
// example, .054931640625 fits, but 0.05493927001953125 would need 17 digits after the point, so it
// prints as 5.493927001953125D-02, as does 1e16.
TEST(RealText, Table) {
    const struct {
        double value;
        const char* text;
    } rows[] = {
        {0.0, " 0"},
        {-0.0, " 0"},
        {0.25, " .25"},
        {-0.25, "-.25"},
        {0.2734375, " .2734375"},
        // One timer step just after midnight, read in single precision.
        {static_cast<double>(static_cast<float>(1 / 18.2)), " 5.494505539536476D-02"},
        {1.0, " 1"},
        {-1.0, "-1"},
        {1.5, " 1.5"},
        {100.0, " 100"},
        {86400.0, " 86400"},
        {123.456, " 123.456"},
        {12345678.9, " 12345678.9"},
        {0.1, " .1"},
        {0.00001, " .00001"},
        {1.0 / 3, " .3333333333333333"},
        {2.0 / 3, " .6666666666666666"},
        {0.1 + 0.2, " .3"},
        // The 16th digit would be a 9: 15 digits, so a value a hair below 1 shows as 1.
        {1 - std::ldexp(1.0, -53), " 1"},
        {1.234567890123459, " 1.23456789012346"},
        {99.99999999999999, " 100"},
        {1234567.890123457, " 1234567.890123457"},
        {1e15, " 1000000000000000"},
        {9999999999999998.0, " 9999999999999998"},
        {1e16, " 1D+16"},
        {-1.5e16, "-1.5D+16"},
        {1e100, " 1D+100"},
        {1e-16, " .0000000000000001"},
        {1.5e-16, " 1.5D-16"},
        {1e-17, " 1D-17"},
        {1.25e-100, " 1.25D-100"},
        {0.05493927001953125, " 5.493927001953125D-02"},
        {0.054931640625, " .054931640625"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::RealText(row.value), row.text) << row.value;
}

// A float reading minus itself is exactly 0.0, which prints as " 0" with no sign or exponent.
TEST(RealText, TwoReadingsInOneTimerStepShowZero) {
    const float reading = 43200.0f;
    EXPECT_EQ(platform::RealText(static_cast<double>(reading) - reading), " 0");
}

// Infinities and NaN follow the same sign rule: a space for positive values and for NaN, a minus
// for negative infinity.
TEST(RealText, NonFiniteValuesDoNotCrash) {
    EXPECT_EQ(platform::RealText(std::numeric_limits<double>::infinity()), " Inf");
    EXPECT_EQ(platform::RealText(-std::numeric_limits<double>::infinity()), "-Inf");
    EXPECT_EQ(platform::RealText(std::nan("")), " NaN");
}

}  // namespace

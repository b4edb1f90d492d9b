/*
 * Checks that FillSharedTables sets BitValue to successive powers of two and sets the eight
 * operator and eight operand names, and that a second call leaves them unchanged.
 */
#include "cipher/shared_state.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace cipher {
namespace {

TEST(SharedTables, FilledAsStartUpFillsThem) {
    FillSharedTables();
    for (std::size_t k = 0; k < BitValue.size(); ++k) {
        // Entry k holds 2^k as an unsigned 32-bit value.
        EXPECT_EQ(BitValue[k], std::uint32_t{1} << k) << k;
    }
    // The top entry, 2^31, does not fit a signed 32-bit int; it holds only because the type is
    // unsigned.
    EXPECT_EQ(BitValue[31], 2147483648U);
    const char* operators[] = {"ADD", "COMPLEMENT",  "SUBTRACT", "NEGATE",
                               "XOR", "ROTATE LEFT", "SWAP",     "ROTATE RIGHT"};
    const char* operands[] = {"NYBBLE HI",     "NYBBLE LO",   "BOTH UNYBBLES", "BYTE",
                              "UNSIGNED WORD", "SIGNED WORD", "UNSIGNED LONG", "SIGNED LONG"};
    // Index i is the numeric code used in operation entries: operator 0 is ADD, and selector 3 is
    // BYTE.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(OperatorNames[i], operators[i]);
        EXPECT_EQ(OperandNames[i], operands[i]);
    }
    // Filling again changes nothing.
    FillSharedTables();
    EXPECT_EQ(BitValue[4], 16U);
    EXPECT_EQ(OperandNames[2], "BOTH UNYBBLES");
}

}  // namespace
}  // namespace cipher

/*
 * Checks ApplyOperator and InverseOperator on hand-built operand groups, with no processing run
 * around them. MakeGroup fills an OperandGroup as a run would for a given operand selector, taking
 * widths from kWidth and adding sign-extended copies for the two signed selectors. Results come
 * back unreduced, so Residue cuts them to the field's width before most comparisons. Worked
 * examples pin exact outputs, and a sentinel test shows which output fields each operator leaves
 * alone. Exhaustive and sampled sweeps show that every operator is one-to-one on its field and
 * that its partner undoes it.
 */
#include "cipher/operators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cipher/shared_state.h"

namespace cipher {
namespace {

// Field width in bits, indexed by operand selector: selectors 0 to 2 are 4 bits, 3 is 8, 4 and 5
// are 16, and 6 and 7 are 32.
constexpr std::int64_t kWidth[8] = {4, 4, 4, 8, 16, 16, 32, 32};

// Reads v as a w-bit two's complement number. With w = 16, 0xFFFE (65534) is at least 32768, so it
// becomes 65534 - 65536 = -2, while 0x1234 stays as it is.
std::int64_t Signed(std::int64_t v, std::int64_t w) {
    return v >= (std::int64_t{1} << (w - 1)) ? v - (std::int64_t{1} << w) : v;
}

// A group as the run fills it; for selector 2 the first pair is the high nybble's.
OperandGroup MakeGroup(std::int16_t opand, std::int64_t data, std::int64_t value,
                       std::int64_t data2 = 0, std::int64_t value2 = 0) {
    // opand must be 0..7, the range kWidth covers.
    const std::int64_t w = kWidth[opand];
    OperandGroup g;
    g.Opand = opand;
    // Fields of up to 8 bits take one byte and wider ones take w / 8 bytes, so 16 bits gives 2 and
    // 32 gives 4.
    g.DataSize = static_cast<std::int16_t>(w <= 8 ? 1 : w / 8);
    // 7 for a byte, which matches the worked examples where a count of 0x0B rotates by 3;
    // DataValueMask is the field's all-ones value, 255 for a byte.
    g.BitShiftMask = w - 1;
    g.DataValueMask = (std::int64_t{1} << w) - 1;
    g.OperandDataUns = data;
    g.OperandValueUns = value;
    // Only the two signed selectors get sign-extended copies; every other selector, the nybble
    // pair included, holds the same number in both forms.
    const bool isSigned = opand == kSignedWord || opand == kSignedLong;
    g.OperandData = isSigned ? Signed(data, w) : data;
    g.OperandValue = isSigned ? Signed(value, w) : value;
    // Only the both-nybbles selector is given a second pair here; for the others the second fields
    // are not set.
    if (opand == kBothNybbles) {
        g.OperandDataUns2 = g.OperandData2 = data2;
        g.OperandValueUns2 = g.OperandValue2 = value2;
    }
    return g;
}

// Keeps the low w bits of a result, which is the form a negative or overflowing result is stored
// in: complementing 0x96 gives -151, and -151 & 0xFF is 0x69.
std::int64_t Residue(std::int64_t result, std::int64_t w) {
    return result & ((std::int64_t{1} << w) - 1);
}

class OperatorsTest : public ::testing::Test {
  protected:
    // Every test here calls the operators only after the shared tables are filled.
    void SetUp() override { FillSharedTables(); }
};

// Outputs that an example does not name are marked with this and not checked.
constexpr std::int64_t kAny = -999;

// One row of WorkedExamples: the operator, the operand selector and the two data/value pairs it is
// fed, then the expected outputs, any of which may be kAny.
struct Example {
    const char* what;
    std::int16_t oper;
    std::int16_t opand;
    std::int64_t data, value, data2, value2;
    std::int64_t result, result2, bits, mask, upper, lower;
};

// Rows follow Example's field order. In the rotation rows, UpperValue plus LowerValue gives the
// result. Rotating 0x96 left by 0x0B uses only the count's low 3 bits, so 3; (0x96 & 31) << 3 is
// 176, 0x96 >> 5 is 4, and 176 + 4 = 180 = 0xB4. A count whose low bits are zero is expected as a
// count of 1. Complement, negate and subtract rows expect the unreduced value, which may be
// negative.
TEST_F(OperatorsTest, WorkedExamples) {
    const Example cases[] = {
        {"rotl byte by 3", kRotateLeft, kByte, 0x96, 0x0B, 0, 0, 180, kAny, 3, 31, 176, 4},
        {"rotr byte by 3", kRotateRight, kByte, 0xB4, 0x0B, 0, 0, 150, kAny, 3, 7, 128, 22},
        {"rotl byte count 0 is 1", kRotateLeft, kByte, 0x96, 8, 0, 0, 0x2D, kAny, 1, 127, 44, 1},
        {"rotr byte count 0 is 1", kRotateRight, kByte, 0x2D, 8, 0, 0, 0x96, kAny, 1, kAny, kAny,
         kAny},
        {"rotl long by 31", kRotateLeft, kUnsignedLong, 0x80000001, 31, 0, 0, 3221225472, kAny, 31,
         1, 2147483648, 1073741824},
        {"rotr long by 1", kRotateRight, kUnsignedLong, 0x80000001, 1, 0, 0, 3221225472, kAny, 1, 1,
         2147483648, 1073741824},
        {"swap nybble", kSwap, kNybbleHi, 13, 0, 0, 0, 7, kAny, kAny, kAny, kAny, kAny},
        {"swap byte", kSwap, kByte, 0x96, 0, 0, 0, 0x69, kAny, kAny, kAny, kAny, kAny},
        {"swap uword", kSwap, kUnsignedWord, 0x1234, 0, 0, 0, 0x3412, kAny, kAny, kAny, kAny, kAny},
        {"swap sword", kSwap, kSignedWord, 0x1234, 0, 0, 0, 0x3412, kAny, kAny, kAny, kAny, kAny},
        {"swap ulong", kSwap, kUnsignedLong, 0x12345678, 0, 0, 0, 0x56781234, kAny, kAny, kAny,
         kAny, kAny},
        {"swap slong", kSwap, kSignedLong, 0x12345678, 0, 0, 0, 0x56781234, kAny, kAny, kAny, kAny,
         kAny},
        {"complement byte", kComplement, kByte, 0x96, 0, 0, 0, -151, kAny, kAny, kAny, kAny, kAny},
        {"negate byte", kNegate, kByte, 0x96, 0, 0, 0, -150, kAny, kAny, kAny, kAny, kAny},
        {"negate zero", kNegate, kByte, 0, 0, 0, 0, 0, kAny, kAny, kAny, kAny, kAny},
        {"negate 0x80", kNegate, kByte, 0x80, 0, 0, 0, -128, kAny, kAny, kAny, kAny, kAny},
        {"add sword", kAdd, kSignedWord, 0xFFFE, 5, 0, 0, 3, kAny, kAny, kAny, kAny, kAny},
        {"add uword", kAdd, kUnsignedWord, 0xFFFE, 5, 0, 0, 65539, kAny, kAny, kAny, kAny, kAny},
        {"sub slong", kSubtract, kSignedLong, 1, 0x80000000, 0, 0, 2147483649, kAny, kAny, kAny,
         kAny, kAny},
        {"sub ulong", kSubtract, kUnsignedLong, 1, 0x80000000, 0, 0, -2147483647, kAny, kAny, kAny,
         kAny, kAny},
        {"add byte", kAdd, kByte, 0xF0, 0x20, 0, 0, 272, kAny, kAny, kAny, kAny, kAny},
        {"sub byte", kSubtract, kByte, 0x10, 0x20, 0, 0, -16, kAny, kAny, kAny, kAny, kAny},
        {"xor byte", kXor, kByte, 0x96, 0x3C, 0, 0, 0xAA, kAny, kAny, kAny, kAny, kAny},
        {"xor back", kXor, kByte, 0xAA, 0x3C, 0, 0, 0x96, kAny, kAny, kAny, kAny, kAny},
        {"rotl both nybbles", kRotateLeft, kBothNybbles, 9, 1, 6, 3, 3, 12, 1, 7, 12, 0},
        {"rotr both nybbles", kRotateRight, kBothNybbles, 3, 1, 12, 3, 9, 6, 1, kAny, kAny, kAny},
        {"complement both", kComplement, kBothNybbles, 9, 0, 6, 0, -10, -7, kAny, kAny, kAny, kAny},
    };
    // Result is always checked; the other outputs are checked only where the row names a value.
    for (const Example& c : cases) {
        SCOPED_TRACE(c.what);
        OperatorOutputs out;
        ApplyOperator(c.oper, MakeGroup(c.opand, c.data, c.value, c.data2, c.value2), out);
        EXPECT_EQ(out.Result, c.result);
        if (c.result2 != kAny) {
            EXPECT_EQ(out.Result2, c.result2);
        }
        if (c.bits != kAny) {
            EXPECT_EQ(out.BitsToShift, c.bits);
        }
        if (c.mask != kAny) {
            EXPECT_EQ(out.DataMask, c.mask);
        }
        if (c.upper != kAny) {
            EXPECT_EQ(out.UpperValue, c.upper);
        }
        if (c.lower != kAny) {
            EXPECT_EQ(out.LowerValue, c.lower);
        }
    }
}

// These are the stored forms of the negative results above. -150 & 0xFF is 0x6A, and negating 0x80
// stores 0x80 again. Both long subtractions store 0x80000001, whether the selector is signed or
// not.
TEST_F(OperatorsTest, ResiduesOfWorkedExamples) {
    OperatorOutputs out;
    ApplyOperator(kComplement, MakeGroup(kByte, 0x96, 0), out);
    EXPECT_EQ(Residue(out.Result, 8), 0x69);
    ApplyOperator(kNegate, MakeGroup(kByte, 0x96, 0), out);
    EXPECT_EQ(Residue(out.Result, 8), 0x6A);
    ApplyOperator(kNegate, MakeGroup(kByte, 0x80, 0), out);
    EXPECT_EQ(Residue(out.Result, 8), 0x80);
    ApplyOperator(kSubtract, MakeGroup(kSignedLong, 1, 0x80000000), out);
    EXPECT_EQ(Residue(out.Result, 32), 0x80000001);
    ApplyOperator(kSubtract, MakeGroup(kUnsignedLong, 1, 0x80000000), out);
    EXPECT_EQ(Residue(out.Result, 32), 0x80000001);
    ApplyOperator(kComplement, MakeGroup(kBothNybbles, 9, 0, 6, 0), out);
    EXPECT_EQ(Residue(out.Result, 4), 6);
    EXPECT_EQ(Residue(out.Result2, 4), 9);
}

// Each output starts at its own sentinel, so the test sees which outputs ApplyOperator writes:
// Result2 only for the both-nybbles selector, and the four rotation fields only for the two
// rotations.
TEST_F(OperatorsTest, OutputsNotSetKeepTheirValues) {
    for (std::int16_t oper = 0; oper < 8; ++oper) {
        for (std::int16_t opand = 0; opand < 8; ++opand) {
            SCOPED_TRACE(testing::Message() << "oper " << oper << " opand " << opand);
            OperatorOutputs out;
            out.Result2 = 1111;
            out.BitsToShift = 2222;
            out.DataMask = 3333;
            out.UpperValue = 4444;
            out.LowerValue = 5555;
            ApplyOperator(oper, MakeGroup(opand, 5, 6, 7, 8), out);
            const bool rotation = oper == kRotateLeft || oper == kRotateRight;
            if (opand != kBothNybbles) {
                EXPECT_EQ(out.Result2, 1111);
            }
            if (!rotation) {
                EXPECT_EQ(out.BitsToShift, 2222);
                EXPECT_EQ(out.DataMask, 3333);
                EXPECT_EQ(out.UpperValue, 4444);
                EXPECT_EQ(out.LowerValue, 5555);
            }
        }
    }
}

// partner[i] is the operator that undoes operator i: 0 and 2 undo each other, as do 5 and 7, while
// 1, 3, 4 and 6 are their own inverses.
TEST_F(OperatorsTest, InversePairs) {
    const std::int16_t partner[8] = {2, 1, 0, 3, 4, 7, 6, 5};
    for (std::int16_t oper = 0; oper < 8; ++oper)
        EXPECT_EQ(InverseOperator(oper), partner[oper]);
}

// The data value a group of `opand` holds after `oper`, as the write-back keeps it.
std::int64_t Apply(std::int16_t oper, std::int16_t opand, std::int64_t data, std::int64_t value) {
    OperatorOutputs out;
    ApplyOperator(oper, MakeGroup(opand, data, value), out);
    // Reduces to the selector's width, so results of either sign compare as the values that are
    // stored.
    return Residue(out.Result, kWidth[opand]);
}

// Operand values spread over the field: the edges, the sign boundary and some in between.
std::vector<std::int64_t> OperandSpread(std::int64_t w, std::size_t extra) {
    // Mixes the field edges 0 and top - 1, the values around w (where a rotation count wraps, as
    // the byte count of 8 does), and the values around top / 2, the sign boundary.
    const std::int64_t top = std::int64_t{1} << w;
    std::vector<std::int64_t> v = {0,     1,           2,       3,       w - 1,  w,
                                   w + 1, top / 2 - 1, top / 2, top - 2, top - 1};
    // Seeded from the width, so each width gets the same extra values on every run.
    std::mt19937_64 rng(static_cast<std::uint64_t>(w) * 7919U);
    for (std::size_t i = 0; i < extra; ++i)
        v.push_back(static_cast<std::int64_t>(rng() % top));
    return v;
}

// For every data value x, y must not repeat an earlier output, and the partner applied to y with
// the same value must give x back. Both faults are counted, so one EXPECT reports per operator and
// value.
TEST_F(OperatorsTest, EveryOperatorIsOneToOneAndItsPartnerUndoesIt) {
    // Exhaustive over the data values of 4-, 8- and 16-bit fields.
    for (std::int16_t opand : {kNybbleHi, kNybbleLo, kByte, kUnsignedWord, kSignedWord}) {
        const std::int64_t w = kWidth[opand];
        const std::int64_t top = std::int64_t{1} << w;
        // 16-bit fields take 8 extra values instead of 40, since each value sweeps 65536 data
        // values for each of the 8 operators.
        for (std::int64_t value : OperandSpread(w, w == 16 ? 8 : 40)) {
            if (value >= top)
                continue;
            for (std::int16_t oper = 0; oper < 8; ++oper) {
                // One flag per possible stored output; a second hit on a flag means two inputs
                // gave the same value.
                std::vector<bool> seen(static_cast<std::size_t>(top));
                std::int64_t failures = 0;
                for (std::int64_t x = 0; x < top; ++x) {
                    const std::int64_t y = Apply(oper, opand, x, value);
                    if (seen[static_cast<std::size_t>(y)])
                        ++failures;
                    seen[static_cast<std::size_t>(y)] = true;
                    if (Apply(InverseOperator(oper), opand, y, value) != x)
                        ++failures;
                }
                EXPECT_EQ(failures, 0)
                    << "oper " << oper << " opand " << opand << " value " << value;
            }
        }
    }
}

// Each byte x is split into x >> 4 and x & 15, each nybble with its own value. The stored pair hi
// * 16 + lo must differ over all 256 bytes, and the inverse must rebuild x.
TEST_F(OperatorsTest, BothNybblesIsOneToOneOnBytePairsAndUndone) {
    for (std::int64_t vHi = 0; vHi < 16; ++vHi) {
        for (std::int64_t vLo = 0; vLo < 16; ++vLo) {
            for (std::int16_t oper = 0; oper < 8; ++oper) {
                std::vector<bool> seen(256);
                std::int64_t failures = 0;
                for (std::int64_t x = 0; x < 256; ++x) {
                    OperatorOutputs out;
                    ApplyOperator(oper, MakeGroup(kBothNybbles, x >> 4, vHi, x & 15, vLo), out);
                    const std::int64_t hi = Residue(out.Result, 4);
                    const std::int64_t lo = Residue(out.Result2, 4);
                    if (seen[static_cast<std::size_t>(hi * 16 + lo)])
                        ++failures;
                    seen[static_cast<std::size_t>(hi * 16 + lo)] = true;
                    ApplyOperator(InverseOperator(oper), MakeGroup(kBothNybbles, hi, vHi, lo, vLo),
                                  out);
                    if (Residue(out.Result, 4) * 16 + Residue(out.Result2, 4) != x)
                        ++failures;
                }
                EXPECT_EQ(failures, 0) << "oper " << oper << " values " << vHi << "," << vLo;
            }
        }
    }
}

TEST_F(OperatorsTest, LongFieldsSampledAreUndoneAndStayInRange) {
    // Fixed seed, so the sampled data values are the same on every run.
    std::mt19937_64 rng(20261216);
    for (std::int16_t opand : {kUnsignedLong, kSignedLong}) {
        for (std::int64_t value : OperandSpread(32, 40)) {
            for (std::int16_t oper = 0; oper < 8; ++oper) {
                std::int64_t failures = 0;
                // The 32-bit edges and sign boundary come first, then 400 random values, each
                // rng() >> 32 in 0..2^32-1.
                std::vector<std::int64_t> xs = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
                for (int i = 0; i < 400; ++i)
                    xs.push_back(static_cast<std::int64_t>(rng() >> 32));
                for (std::int64_t x : xs) {
                    OperatorOutputs out;
                    // The raw Result must lie in -2^32 .. 2^33 - 2, where the upper end is
                    // 0xFFFFFFFF + 0xFFFFFFFF.
                    ApplyOperator(oper, MakeGroup(opand, x, value), out);
                    // The stated bounds of a result before reduction.
                    if (out.Result < -(std::int64_t{1} << 32) ||
                        out.Result > (std::int64_t{1} << 33) - 2)
                        ++failures;
                    const std::int64_t y = Residue(out.Result, 32);
                    if (Apply(InverseOperator(oper), opand, y, value) != x)
                        ++failures;
                    // Different data values never meet: the neighbour maps elsewhere.
                    const std::int64_t x2 = x ^ 1;
                    // Flipping the lowest bit checks only one neighbour: a sample of one-to-one,
                    // not the exhaustive check the narrower fields get.
                    if (Apply(oper, opand, x2, value) == y)
                        ++failures;
                }
                EXPECT_EQ(failures, 0)
                    << "oper " << oper << " opand " << opand << " value " << value;
            }
        }
    }
}

// For the same bits, the signed and unsigned 16- and 32-bit selectors must store the same residue
// under every operator, so MakeGroup's sign extension never changes what is written.
TEST_F(OperatorsTest, SignedAndUnsignedFormsStoreTheSame) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const auto x = static_cast<std::int64_t>(rng() >> 32);
        const auto v = static_cast<std::int64_t>(rng() >> 32);
        for (std::int16_t oper = 0; oper < 8; ++oper) {
            EXPECT_EQ(Apply(oper, kSignedWord, x & 0xFFFF, v & 0xFFFF),
                      Apply(oper, kUnsignedWord, x & 0xFFFF, v & 0xFFFF));
            EXPECT_EQ(Apply(oper, kSignedLong, x, v), Apply(oper, kUnsignedLong, x, v));
        }
    }
}

// Operators below 0 or above 7 must change neither result field; the same out carries its preset
// values through all three calls.
TEST_F(OperatorsTest, UnknownOperatorLeavesEverythingAlone) {
    OperatorOutputs out;
    out.Result = 77;
    out.Result2 = 78;
    for (std::int16_t oper : {std::int16_t{-1}, std::int16_t{8}, std::int16_t{32767}}) {
        ApplyOperator(oper, MakeGroup(kBothNybbles, 1, 2, 3, 4), out);
        EXPECT_EQ(out.Result, 77);
        EXPECT_EQ(out.Result2, 78);
    }
}

}  // namespace
}  // namespace cipher

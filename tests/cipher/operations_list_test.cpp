#include "cipher/operations_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "cipher/cipher_constants.h"
#include "cipher/processing_run.h"
#include "cipher/shared_state.h"
#include "support/test_data.h"

namespace cipher {
namespace {

using testsupport::RandomKey;

// The schedule computed the plain way, in the 16- and 32-bit widths of its steps. Empty when
// an offset sum leaves 32 bits.
std::optional<OperationsList> Literal32(const std::string& key, std::int32_t dataLen) {
    const char* alphabet = " ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const auto keyLen = static_cast<std::int32_t>(key.size());
    auto c = [&](std::int32_t k) { return key[static_cast<std::size_t>(k % keyLen)]; };
    auto pos = [&](char ch) {
        return static_cast<std::int16_t>(std::strchr(alphabet, ch) - alphabet + 1);
    };
    std::int16_t operatorSeed = kOperatorChainStart;
    std::int16_t operandSeed = kOperandChainStart;
    std::int32_t offsetStep = kOffsetStepStart;
    std::int32_t nextOffset = kFirstOffset;
    std::int16_t accumulator = 0;
    OperationsList list;
    for (std::int32_t i = 0; i < keyLen; ++i) {
        auto op = static_cast<std::int16_t>(pos(c(i)) + operatorSeed - 1);
        operatorSeed = static_cast<std::int16_t>(op & 255);
        op = static_cast<std::int16_t>(op % 8);
        auto sel = static_cast<std::int16_t>(pos(c(i + 1)) + operandSeed - 1);
        operandSeed = static_cast<std::int16_t>(sel & 255);
        sel = static_cast<std::int16_t>(sel % 8);
        std::int16_t b[5] = {};
        for (int n = 1; n <= 4; ++n) {
            b[n] = static_cast<std::int16_t>(
                (static_cast<unsigned char>(c(i + 1 + n)) + accumulator) & 255);
            accumulator = b[n];
        }
        const std::int64_t opValue =
            std::int64_t{b[1]} * 16777216 + b[2] * 65536 + b[3] * 256 + b[4];
        list.push_back({op, sel, opValue, nextOffset, 1});
        std::int32_t sum = 0;
        if (__builtin_add_overflow(nextOffset, offsetStep, &sum))
            return std::nullopt;
        nextOffset = sum;
        if (__builtin_add_overflow(nextOffset, 1, &offsetStep))
            return std::nullopt;
        nextOffset = nextOffset % dataLen;
    }
    return list;
}

bool SameEntry(const OperationEntry& a, const OperationEntry& b) {
    return a.KeyOperator == b.KeyOperator && a.KeyOperand == b.KeyOperand &&
           a.OpValue == b.OpValue && a.DatasetOffset == b.DatasetOffset &&
           a.Direction == b.Direction;
}

::testing::AssertionResult SameList(const OperationsList& a, const OperationsList& b) {
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!SameEntry(a[i], b[i]))
            return ::testing::AssertionFailure()
                   << "entry " << i << ": " << a[i].KeyOperator << "," << a[i].KeyOperand << ","
                   << a[i].OpValue << "," << a[i].DatasetOffset << " vs " << b[i].KeyOperator << ","
                   << b[i].KeyOperand << "," << b[i].OpValue << "," << b[i].DatasetOffset;
    }
    return ::testing::AssertionSuccess();
}

// The largest length for which every 32-bit offset sum of a key of this length fits.
std::int64_t Limit32(std::int64_t keyLen) {
    if (keyLen <= 2)
        return 2147483647;
    return (2147483646 - kFirstOffset - kOffsetStepStart) / (keyLen - 2);
}

TEST(OperationsList, EqualsThe32BitScheduleWithinItsLimit) {
    std::mt19937_64 rng(1);
    for (int i = 0; i < 400; ++i) {
        const std::string key = RandomKey(rng, 1 + rng() % 100);
        const std::int64_t limit = Limit32(static_cast<std::int64_t>(key.size()));
        // Small lengths, lengths spread up to the limit, and the limit itself.
        std::int64_t len = 1 + static_cast<std::int64_t>(rng() % 1000);
        if (i % 3 == 1)
            len = 1 + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(limit));
        if (i % 3 == 2)
            len = limit;
        SCOPED_TRACE(testing::Message() << "key '" << key << "' len " << len);
        const auto literal = Literal32(key, static_cast<std::int32_t>(len));
        ASSERT_TRUE(literal.has_value());
        EXPECT_TRUE(SameList(BuildOperationsList(key, static_cast<std::int32_t>(len)), *literal));
    }
}

TEST(OperationsList, LongKeyOverHugeLengthKeepsOffsetsInRange) {
    FillSharedTables();  // IsValidRun wants them
    std::mt19937_64 rng(2);
    const std::string key = RandomKey(rng, 100);
    const std::int32_t len = 2000000000;
    // In 32 bits this schedule would wrap to negative offsets.
    EXPECT_FALSE(Literal32(key, len).has_value());
    const OperationsList list = BuildOperationsList(key, len);
    ASSERT_EQ(list.size(), 100U);
    EXPECT_EQ(list[0].DatasetOffset, kFirstOffset);
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_GE(list[i].DatasetOffset, 0) << i;
        EXPECT_LT(list[i].DatasetOffset, len) << i;
        EXPECT_TRUE(IsValidRun(list[i], len)) << i;
    }
    // The largest length a run takes, with every key length.
    for (std::size_t keyLen : {3U, 20U, 50U, 100U}) {
        for (const OperationEntry& e : BuildOperationsList(RandomKey(rng, keyLen), 2147483647)) {
            EXPECT_TRUE(IsValidRun(e, 2147483647));
        }
    }
}

TEST(OperationsList, TwoBuildsAreIdentical) {
    const std::string key = "THE QUICK BROWN FOX";
    EXPECT_TRUE(SameList(BuildOperationsList(key, 12345), BuildOperationsList(key, 12345)));
    // No chain carries over from a build with another key.
    const OperationsList first = BuildOperationsList(key, 999);
    BuildOperationsList("ZZZZ Z ZZZ", 7);
    EXPECT_TRUE(SameList(first, BuildOperationsList(key, 999)));
}

TEST(OperationsList, LengthChangesOnlyTheLaterOffsets) {
    const std::string key = "JUMPS OVER THE LAZY DOG";
    const OperationsList a = BuildOperationsList(key, 1000);
    const OperationsList b = BuildOperationsList(key, 77777);
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].KeyOperator, b[i].KeyOperator);
        EXPECT_EQ(a[i].KeyOperand, b[i].KeyOperand);
        EXPECT_EQ(a[i].OpValue, b[i].OpValue);
        if (i == 0) {
            EXPECT_EQ(a[i].DatasetOffset, b[i].DatasetOffset);
        } else {
            differing += a[i].DatasetOffset != b[i].DatasetOffset;
        }
    }
    EXPECT_GT(differing, 15);
}

TEST(OperationsList, LengthOneAndTheUnreducedFirstOffset) {
    const OperationsList list = BuildOperationsList("ABCDEFG", 1);
    EXPECT_EQ(list[0].DatasetOffset, kFirstOffset);  // not reduced, though past the end
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_EQ(list[i].DatasetOffset, 0);
}

TEST(OperationsList, ShortKeysRepeatWithinAnEntry) {
    // One character: it gives operator and selector, and B1-B4 are its code times 1 to 4.
    const OperationsList one = BuildOperationsList("Q", 10);
    ASSERT_EQ(one.size(), 1U);
    const std::int64_t q = 'Q';
    EXPECT_EQ(one[0].KeyOperator, (18 + kOperatorChainStart - 1) % 8);
    EXPECT_EQ(one[0].KeyOperand, (18 + kOperandChainStart - 1) % 8);
    EXPECT_EQ(one[0].OpValue,
              ((q & 255) << 24) + ((2 * q & 255) << 16) + ((3 * q & 255) << 8) + (4 * q & 255));

    // Two characters: the last entry's selector comes from the first character, after the
    // chain has taken entry 0's sum.
    const OperationsList two = BuildOperationsList("AB", 10);
    ASSERT_EQ(two.size(), 2U);
    const std::int64_t seed = (3 + kOperandChainStart - 1) & 255;
    EXPECT_EQ(two[1].KeyOperand, (2 + seed - 1) % 8);

    // A space: position 1 for the selector, code 32 in the operand bytes.
    const OperationsList spaced = BuildOperationsList("A A", 10);
    EXPECT_EQ(spaced[0].KeyOperand, kOperandChainStart % 8);
    EXPECT_EQ(spaced[0].OpValue >> 24, 'A');
    EXPECT_EQ((spaced[0].OpValue >> 16) & 255, ('A' + 'A') & 255);
    EXPECT_EQ((spaced[0].OpValue >> 8) & 255, ('A' + 'A' + ' ') & 255);
    // The byte chain runs on: entry 1's B1 adds entry 0's B4.
    EXPECT_EQ(spaced[1].OpValue >> 24, (spaced[0].OpValue + 'A') & 255);
}

TEST(OperationsList, EveryEntryIsInRange) {
    FillSharedTables();  // IsValidRun wants them
    std::mt19937_64 rng(3);
    for (int i = 0; i < 200; ++i) {
        const std::string key = RandomKey(rng, 1 + rng() % 100);
        const auto len = static_cast<std::int32_t>(1 + rng() % 2147483647);
        const OperationsList list = BuildOperationsList(key, len);
        ASSERT_EQ(list.size(), key.size());
        for (const OperationEntry& e : list) {
            EXPECT_TRUE(IsValidRun(e, len));
        }
    }
}

// Pins the schedule itself: a change to the chains, the byte order or the starting constants
// fails here, and with it the decryption of every file already written.
TEST(OperationsList, KnownSchedule) {
    const OperationsList list = BuildOperationsList("SECRET KEY", 1000);
    const OperationEntry expected[] = {
        {0, 0, 1133894190, 41, 1},  {5, 3, 2160400697, 138, 1}, {0, 5, 2127753789, 277, 1},
        {2, 2, 2444360769, 555, 1}, {7, 6, 1638723914, 111, 1}, {3, 6, 2514105222, 223, 1},
        {3, 1, 3408164796, 447, 1}, {6, 6, 359181808, 895, 1},  {3, 7, 1133038365, 791, 1},
        {4, 2, 1655043900, 583, 1},
    };
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_TRUE(SameEntry(list[i], expected[i]))
            << i << ": " << list[i].KeyOperator << ", " << list[i].KeyOperand << ", "
            << list[i].OpValue << ", " << list[i].DatasetOffset;
    }
}

TEST(OperationsList, EmptyKeyOrLengthGivesNoEntries) {
    EXPECT_TRUE(BuildOperationsList("", 10).empty());
    EXPECT_TRUE(BuildOperationsList("ABC", 0).empty());
}

}  // namespace
}  // namespace cipher

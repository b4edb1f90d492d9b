/*
 * Tests the reference processing run, which applies one operation entry to a byte buffer group by
 * group and can report each group through a callback. TracedRun passes Record as that callback, so
 * a Trace collects the set-up position and, for each group, its start, key codes, selector,
 * operator, size and first byte before and after write-back. Worked cases pin exact bytes. Later
 * tests check how groups tile the data, how operator and selector codes cycle, that running a
 * list's entries in reverse with the decrypt flag undoes encryption, and that invalid input is
 * refused without touching the buffer.
 */
#include "cipher/processing_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cipher/operations_list.h"
#include "cipher/shared_state.h"
#include "support/test_data.h"

namespace cipher {
namespace {

using testsupport::RandomBytes;
using testsupport::RandomKey;

using Bytes = std::vector<std::uint8_t>;

class ProcessingRunTest : public ::testing::Test {
  protected:
    // Every test starts from filled tables; UnfilledSharedTablesRefuseTheRun zeroes BitValue and
    // relies on this, as well as on its own refill.
    void SetUp() override { FillSharedTables(); }
};

// Runs one entry with no callback and returns whether the run was accepted; the buffer size is
// narrowed to 32 bits, so callers keep it below 2^31.
bool RunEntry(const OperationEntry& e, Bytes& data, bool decrypt = false) {
    return ApplyProcessingRunReference(e, data.data(), static_cast<std::int32_t>(data.size()),
                                       decrypt);
}

// What one group of a run looked like.
struct Group {
    // Data index where the group begins, taken at the kDowngraded point that opens the group.
    std::int64_t start;
    // oper stays -1 and size 0 until the kOperatorChosen and kOperandsSet points of the same group
    // fill them in.
    std::int16_t keyOperator, keyOperand, opand, oper, size;
    std::uint8_t before, after;  // the group's first byte around the write-back
};

// The -1 defaults show that the set-up point was never reported, as after a refused run.
struct Trace {
    std::vector<Group> groups;
    std::int64_t setUpIdx = -1;
    std::int32_t setUpCnt = -1;
};

// Each group must open with kDowngraded, which appends it; the later points write into
// groups.back(), so a point arriving before any kDowngraded would touch an empty vector. data[at]
// is the byte at the group's current index, and the length argument is not used.
void Record(RunPoint point, const RunState& s, const std::uint8_t* data, std::int32_t,
            void* context) {
    auto& t = *static_cast<Trace*>(context);
    const auto at = static_cast<std::size_t>(s.DataIdx);
    switch (point) {
        case RunPoint::kSetUp:
            t.setUpIdx = s.DataIdx;
            t.setUpCnt = s.DataCnt;
            break;
        case RunPoint::kDowngraded:
            t.groups.push_back(
                {s.DataIdx, s.KeyOperator, s.KeyOperand, s.Group.Opand, -1, 0, data[at], 0});
            break;
        case RunPoint::kOperandsSet:
            t.groups.back().size = s.Group.DataSize;
            break;
        case RunPoint::kOperatorChosen:
            t.groups.back().oper = s.Oper;
            break;
        case RunPoint::kWrittenBack:
            t.groups.back().after = data[at];
            break;
    }
}

// EXPECT_TRUE rather than ASSERT_TRUE, because an ASSERT cannot be used in a function that returns
// a value; a refused run yields a trace with no groups.
Trace TracedRun(const OperationEntry& e, Bytes& data, bool decrypt = false) {
    Trace t;
    EXPECT_TRUE(ApplyProcessingRunReference(e, data.data(), static_cast<std::int32_t>(data.size()),
                                            decrypt, Record, &t));
    return t;
}

// Operand value shared by several cases below; it lies inside the unsigned 32-bit operand range.
constexpr std::int64_t kOp = 0x11223344;

TEST_F(ProcessingRunTest, WorkedExamples) {
    struct Case {
        const char* what;
        OperationEntry entry;
        Bytes data, expected;
        std::vector<std::int16_t> opands;  // the selector of every group, in order
        // Index of the first group: the offset modulo the data length, e.g. 13 % 5 = 3 for the
        // offset-past-the-end case.
        std::int64_t firstStart;
    };
    // Entries are operator, selector, operand, offset, direction. Tracing the first case: the word
    // is 0xBBAA (data[1] high, data[0] low), XOR 0x1234 gives 0xA99E, and it is written back as
    // data[1]=0xA9, data[0]=0x9E.
    const Case cases[] = {
        // A word starting at the last byte continues at position 0, most significant first.
        {"two bytes from 1",
         {kXor, kUnsignedWord, 0x1234, 1, 1},
         {0xAA, 0xBB},
         {0x9E, 0xA9},
         {kUnsignedWord},
         1},
        {"offset past the end",
         {kXor, kByte, 0x55, 13, 1},
         {1, 2, 3, 4, 5},
         {},
         {kByte, kUnsignedWord, kSignedWord},
         3},
        // Long from positions 3, 4, 0, 1; position 2 then as a byte (7 downgraded), rotated by 4.
        {"long wraps",
         {kXor, kUnsignedLong, kOp, 3, 1},
         {1, 2, 3, 4, 5},
         {0x32, 0x46, 0x30, 0x15, 0x27},
         {kUnsignedLong, kByte},
         3},
        {"three bytes, long",
         {kXor, kUnsignedLong, kOp, 0, 1},
         {1, 2, 3},
         {0x32, 0x46, 0x30},
         {kUnsignedWord, kByte},
         0},
        // The next selector after 7 is 0: a nybble rotated by one place, of a zero high nybble.
        {"three bytes, signed long",
         {kXor, kSignedLong, kOp, 0, 1},
         {1, 2, 3},
         {0x32, 0x46, 0x03},
         {kUnsignedWord, kNybbleHi},
         0},
        {"byte -1 stores 255", {kNegate, kByte, 0, 0, 1}, {1}, {255}, {kByte}, 0},
        {"byte 256 stores 0", {kAdd, kByte, 1, 0, 1}, {255}, {0}, {kByte}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes data = c.data;
        const Trace t = TracedRun(c.entry, data);
        // An empty expected list means only the group layout is checked.
        if (!c.expected.empty()) {
            EXPECT_EQ(data, c.expected);
        }
        // ASSERT, so the index loop below never reads past the recorded groups.
        ASSERT_EQ(t.groups.size(), c.opands.size());
        for (std::size_t g = 0; g < c.opands.size(); ++g)
            EXPECT_EQ(t.groups[g].opand, c.opands[g]);
        EXPECT_EQ(t.groups.front().start, c.firstStart);
    }
}

TEST_F(ProcessingRunTest, OneByteDowngradesTheWideSelectors) {
    for (std::int16_t sel = 0; sel < 8; ++sel) {
        Bytes data = {0x96};
        const Trace t = TracedRun({kSwap, sel, 0, 0, 1}, data);
        ASSERT_EQ(t.groups.size(), 1U);
        // Selectors 0 to 3 (the nybble selectors and kByte) fit one byte and are kept; the word
        // and long selectors, 4 to 7, drop to kByte.
        EXPECT_EQ(t.groups[0].opand, sel <= kByte ? sel : std::int16_t{kByte});
        EXPECT_EQ(t.groups[0].size, 1);
    }
}

TEST_F(ProcessingRunTest, CodesCycleWithTheSelectorSkippingEveryEighthGroup) {
    Bytes data(1000, 0x5A);
    const Trace t = TracedRun({3, 5, kOp, 0, 1}, data);
    // The operator code rises by one per group from the entry's 3, wrapping from 7 to 0.
    const std::int16_t ops[] = {3, 4, 5, 6, 7, 0, 1, 2, 3, 4};
    // The selector rises the same way from 5, but takes one extra step every eighth group: after 4
    // comes 6, not 5.
    const std::int16_t sels[] = {5, 6, 7, 0, 1, 2, 3, 4, 6, 7};
    for (std::size_t g = 0; g < 10; ++g) {
        EXPECT_EQ(t.groups[g].keyOperator, ops[g]) << g;
        EXPECT_EQ(t.groups[g].keyOperand, sels[g]) << g;
    }
    // Every 64 consecutive groups carry each operator/selector pair once.
    for (std::size_t from = 0; from + 64 <= t.groups.size(); from += 13) {
        // Slot operator*8+selector runs 0 to 63. Windows stepping by 13 start at varied points of
        // the cycle.
        std::vector<int> pairs(64);
        for (std::size_t g = from; g < from + 64; ++g)
            ++pairs[static_cast<std::size_t>(t.groups[g].keyOperator * 8 + t.groups[g].keyOperand)];
        EXPECT_EQ(pairs, std::vector<int>(64, 1)) << "from group " << from;
    }
}

TEST_F(ProcessingRunTest, DecryptingAppliesThePartners) {
    Bytes data(64, 1);
    const Trace t = TracedRun({0, 3, kOp, 0, 1}, data, true);
    // Index is the operator in the key; the value is the operator applied when decrypting. ADD and
    // SUBTRACT trade places, as do ROTATE LEFT and ROTATE RIGHT; the other four undo themselves.
    const std::int16_t partner[8] = {2, 1, 0, 3, 4, 7, 6, 5};
    for (const Group& g : t.groups)
        EXPECT_EQ(g.oper, partner[g.keyOperator]);
}

// Groups are contiguous from the start position, cover every byte once, never run past what
// is left, and the run ends back at the start.
TEST_F(ProcessingRunTest, GroupsTileTheDataOnce) {
    std::mt19937_64 rng(42);
    for (std::int32_t len = 1; len <= 200; ++len) {
        // The operand is the top 32 bits of a draw, so it lies in 0 to 2^32-1. The offset is below
        // 2^31 and usually far past len.
        const OperationEntry e{static_cast<std::int64_t>(rng() % 8),
                               static_cast<std::int64_t>(rng() % 8),
                               static_cast<std::int64_t>(rng() >> 32),
                               static_cast<std::int64_t>(rng() % 2147483648U), 1};
        Bytes data(static_cast<std::size_t>(len));
        const Trace t = TracedRun(e, data);
        SCOPED_TRACE(testing::Message() << "len " << len << " offset " << e.DatasetOffset);
        ASSERT_FALSE(t.groups.empty());
        // The set-up point reports the offset already reduced modulo the length, together with the
        // full length.
        EXPECT_EQ(t.setUpIdx, e.DatasetOffset % len);
        EXPECT_EQ(t.setUpCnt, len);
        std::vector<int> cover(static_cast<std::size_t>(len));
        std::int64_t at = e.DatasetOffset % len;
        std::int64_t left = len;
        for (const Group& g : t.groups) {
            ASSERT_EQ(g.start, at);
            // A group never takes more bytes than are left, so the last group may be narrower than
            // its selector.
            ASSERT_LE(g.size, left);
            for (std::int64_t k = 0; k < g.size; ++k)
                ++cover[static_cast<std::size_t>((at + k) % len)];
            at = (at + g.size) % len;
            left -= g.size;
        }
        EXPECT_EQ(left, 0);
        EXPECT_EQ(cover, std::vector<int>(static_cast<std::size_t>(len), 1));
    }
}

TEST_F(ProcessingRunTest, NybbleGroupsKeepTheOtherNybble) {
    std::mt19937_64 rng(3);
    Bytes data(4096);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(rng());
    // All operators reuse one buffer, so each run starts from the previous run's output; the
    // untouched nybble must survive whatever the input.
    for (std::int16_t oper = 0; oper < 8; ++oper) {
        const Trace t =
            TracedRun({oper, kNybbleHi, static_cast<std::int64_t>(rng() >> 32), 0, 1}, data);
        for (const Group& g : t.groups) {
            // The selector changes from group to group, so only groups that drew a nybble selector
            // are checked, using the group's first byte.
            if (g.opand == kNybbleHi) {
                ASSERT_EQ(g.after & 15, g.before & 15);
            }
            if (g.opand == kNybbleLo) {
                ASSERT_EQ(g.after & 240, g.before & 240);
            }
        }
    }
}

TEST_F(ProcessingRunTest, SignedSelectorsWriteWhatUnsignedOnesWrite) {
    std::mt19937_64 rng(5);
    for (int i = 0; i < 500; ++i) {
        const auto value = static_cast<std::int64_t>(rng() >> 32);
        const auto bits = rng();
        for (std::int16_t oper = 0; oper < 8; ++oper) {
            // The word runs take two bytes, and the long runs four, from the same random draw.
            Bytes w1 = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8)};
            Bytes w2 = w1;
            RunEntry({oper, kUnsignedWord, value, 0, 1}, w1);
            RunEntry({oper, kSignedWord, value, 0, 1}, w2);
            EXPECT_EQ(w1, w2);
            Bytes l1 = {
                static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24),
                static_cast<std::uint8_t>(bits >> 32), static_cast<std::uint8_t>(bits >> 40)};
            Bytes l2 = l1;
            RunEntry({oper, kUnsignedLong, value, 0, 1}, l1);
            RunEntry({oper, kSignedLong, value, 0, 1}, l2);
            EXPECT_EQ(l1, l2);
        }
    }
}

// A failed ASSERT_TRUE returns from this helper only, so the calling test goes on after the
// failure is recorded.
void Encrypt(const OperationsList& list, Bytes& data) {
    for (const OperationEntry& e : list)
        ASSERT_TRUE(RunEntry(e, data));
}

// Decryption walks the list backwards with the decrypt flag, undoing the last entry first.
void Decrypt(const OperationsList& list, Bytes& data) {
    for (auto e = list.rbegin(); e != list.rend(); ++e)
        ASSERT_TRUE(RunEntry(*e, data, true));
}

TEST_F(ProcessingRunTest, DecryptingRestoresEveryShortLength) {
    std::mt19937_64 rng(2026);
    for (std::int32_t len = 1; len <= 300; ++len) {
        SCOPED_TRACE(testing::Message() << "len " << len);
        const std::string key = RandomKey(rng, 1 + rng() % 24);
        // The list is built for this length; the three extra entries appended below test offsets
        // outside what the builder produces.
        OperationsList list = BuildOperationsList(key, len);
        // Offsets anywhere in range, most of them far past the end of the data.
        for (int extra = 0; extra < 3; ++extra) {
            list.push_back({static_cast<std::int64_t>(rng() % 8),
                            static_cast<std::int64_t>(rng() % 8),
                            static_cast<std::int64_t>(rng() >> 32),
                            static_cast<std::int64_t>(rng() % 2147483648U), 1});
        }
        const Bytes original = RandomBytes(rng, static_cast<std::size_t>(len));
        Bytes data = original;
        Encrypt(list, data);
        // Only from 16 bytes up must the encrypted data differ from the original; shorter buffers
        // are not held to that.
        if (len >= 16) {
            EXPECT_NE(data, original);
        }
        Decrypt(list, data);
        ASSERT_EQ(data, original) << "key '" << key << "'";
    }
}

TEST_F(ProcessingRunTest, DecryptingRestoresLargeData) {
    std::mt19937_64 rng(77);
    for (int i = 0; i < 3; ++i) {
        const auto len = static_cast<std::int32_t>(1 + rng() % 3000000);
        SCOPED_TRACE(testing::Message() << "len " << len);
        const OperationsList list = BuildOperationsList(RandomKey(rng, 3 + rng() % 6), len);
        const Bytes original = RandomBytes(rng, static_cast<std::size_t>(len));
        Bytes data = original;
        Encrypt(list, data);
        EXPECT_NE(data, original);
        Decrypt(list, data);
        // ASSERT_TRUE on == instead of ASSERT_EQ keeps a failure from printing vectors of up to
        // three million bytes.
        ASSERT_TRUE(data == original);
    }
}

TEST_F(ProcessingRunTest, OutOfRangeInputIsRefusedAndTouchesNothing) {
    const OperationEntry good{kAdd, kByte, 1, 0, 1};
    struct Case {
        const char* what;
        OperationEntry entry;
        std::int64_t len;
    };
    const Case cases[] = {
        {"negative offset", {kAdd, kByte, 1, -1, 1}, 8},
        {"offset past 32 bits", {kAdd, kByte, 1, 2147483648, 1}, 8},
        {"direction 0", {kAdd, kByte, 1, 0, 0}, 8},
        {"direction -1", {kAdd, kByte, 1, 0, -1}, 8},
        {"direction 2", {kAdd, kByte, 1, 0, 2}, 8},
        {"operator -1", {-1, kByte, 1, 0, 1}, 8},
        {"operator 8", {8, kByte, 1, 0, 1}, 8},
        {"selector -1", {kAdd, -1, 1, 0, 1}, 8},
        {"selector 8", {kAdd, 8, 1, 0, 1}, 8},
        {"operand negative", {kAdd, kByte, -1, 0, 1}, 8},
        {"operand past 32 bits", {kAdd, kByte, 4294967296, 0, 1}, 8},
        {"empty data", good, 0},
        {"negative length", good, -5},
        {"length past 32 bits", good, 2147483648},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(IsValidRun(c.entry, c.len));
        // Cases longer than 8 bytes are checked through IsValidRun only, because the buffer holds
        // 8 bytes and 2147483648 would not survive the int32 cast; zero and negative lengths do
        // run.
        if (c.len <= 8) {
            Bytes data(8, 0x33);
            EXPECT_FALSE(ApplyProcessingRunReference(c.entry, data.data(),
                                                     static_cast<std::int32_t>(c.len), false));
            // A refused run must leave every byte as it was.
            EXPECT_EQ(data, Bytes(8, 0x33));
        }
    }
    EXPECT_FALSE(ApplyProcessingRunReference(good, nullptr, 8, false));

    // The edges of the ranges are valid.
    Bytes data(8, 0x33);
    // Largest accepted values: operator and selector 7, operand 2^32-1, offset 2^31-1.
    EXPECT_TRUE(RunEntry({7, 7, 4294967295, 2147483647, 1}, data));
    EXPECT_TRUE(RunEntry({0, 0, 0, 0, 1}, data));
    EXPECT_TRUE(IsValidRun(good, 2147483647));
}

// Called before start-up has filled the tables, a run is refused instead of dividing by zero.
TEST_F(ProcessingRunTest, UnfilledSharedTablesRefuseTheRun) {
    const OperationEntry entry{kRotateLeft, kSignedLong, 12345, 3, 1};
    // Zeroed BitValue entries stand for tables that start-up has not yet filled.
    BitValue.fill(0);
    Bytes data(64, 0x5A);
    const bool valid = IsValidRun(entry, 64);
    const bool applied = RunEntry(entry, data);
    // The tables are refilled before any expectation, so later tests see filled tables even when a
    // check here fails.
    FillSharedTables();
    EXPECT_FALSE(valid);
    EXPECT_FALSE(applied);
    EXPECT_EQ(data, Bytes(64, 0x5A));
    EXPECT_TRUE(IsValidRun(entry, 64));
}

}  // namespace
}  // namespace cipher

namespace cipher {
namespace {

// Pins the bytes a whole encryption writes: a change here means files already written no
// longer decrypt.
TEST_F(ProcessingRunTest, KnownCiphertext) {
    Bytes data(40);
    // i*7 wraps modulo 256, so byte 37 holds 259-256=3.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    Encrypt(BuildOperationsList("SECRET KEY", 40), data);
    std::string hex;
    for (std::uint8_t b : data) {
        // Uppercase hex, two digits per byte, high nybble first.
        static const char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    EXPECT_EQ(hex,
              "3C7CD04602C4153A7B47EBE6A26C549EC15F3E942C6F87831FA449FF8B9C88A084E0D82730C5D394");
}

}  // namespace
}  // namespace cipher

/*
 * Checks the fast processing-run kernels byte for byte against ApplyProcessingRunReference.
 * FastRunPathTest is parameterized over kAllPaths and skips a path the processor lacks. Its
 * ExpectSame runs one entry through the reference form and through ApplyProcessingRunWith, with
 * the path and thread count forced, and reports the first differing byte. All inputs come from
 * fixed-seed mt19937_64 generators, so a failure reproduces, and every SetUp fills the shared
 * tables before any run. Other tests check the reference walk's 128-byte period, the period plans,
 * fused multi-run application with its mark and final-range callbacks, and the refusal of invalid
 * entries.
 */
#include "cipher/fast_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cipher/fast_run_plan.h"
#include "cipher/operations_list.h"
#include "cipher/processing_run.h"
#include "cipher/shared_state.h"
#include "cipher/worker_pool.h"
#include "support/test_data.h"

namespace cipher {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::RandomBytes;

// Operator and selector are taken modulo 8, the value from the low 32 bits, and the offset modulo
// offsetLimit, which must be positive. A limit of 1 always gives offset 0, which callers then
// overwrite. Direction is not set here.
OperationEntry RandomEntry(std::mt19937_64& rng, std::int64_t offsetLimit) {
    OperationEntry e;
    e.KeyOperator = static_cast<std::int64_t>(rng() % 8);
    e.KeyOperand = static_cast<std::int64_t>(rng() % 8);
    e.OpValue = static_cast<std::int64_t>(rng() & 0xFFFFFFFFu);
    e.DatasetOffset = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(offsetLimit));
    return e;
}

// Names the path and every input of a run in a failure message, so a failing case can be rebuilt
// by hand.
std::string Describe(RunPath path, const OperationEntry& e, std::size_t len, bool decrypt,
                     unsigned threads = 1) {
    return std::string(RunPathName(path)) + " op " + std::to_string(e.KeyOperator) + " sel " +
           std::to_string(e.KeyOperand) + " value " + std::to_string(e.OpValue) + " offset " +
           std::to_string(e.DatasetOffset) + " len " + std::to_string(len) +
           (decrypt ? " decrypt" : " encrypt") + " threads " + std::to_string(threads);
}

class FastRunTest : public ::testing::Test {
  protected:
    // Every test here starts with the shared tables filled, before any run is made.
    void SetUp() override { FillSharedTables(); }
};

// Every kernel, each forced through RunOptions; a path this processor lacks is skipped by name.
class FastRunPathTest : public FastRunTest, public ::testing::WithParamInterface<RunPath> {
  protected:
    void SetUp() override {
        FastRunTest::SetUp();
        // GTEST_SKIP inside SetUp skips the test body, and the reason names the kernel.
        if (!HasPath(GetParam()))
            GTEST_SKIP() << "the " << RunPathName(GetParam())
                         << " kernel: this processor lacks its instructions";
    }

    // Runs `e` over `data` with the reference form and with this suite's path, on one thread
    // (and on `threads` workers when not 1, with no size threshold); both must agree.
    void ExpectSame(const OperationEntry& e, const Bytes& data, bool decrypt,
                    unsigned threads = 1) {
        // The expected bytes come from the reference form on a copy; ASSERT_TRUE leaves ExpectSame
        // at once if the reference refuses the entry.
        Bytes want = data;
        ASSERT_TRUE(ApplyProcessingRunReference(e, want.data(),
                                                static_cast<std::int32_t>(want.size()), decrypt));
        {
            const RunPath path = GetParam();
            RunOptions options;
            options.path = path;
            options.threads = threads;
            // One thread keeps the default threshold; any other count sets it to 0, so even a few
            // hundred bytes are split among workers.
            options.parallelMinBytes = threads == 1 ? kDefaultParallelMinBytes : 0;
            Bytes got = data;
            ASSERT_TRUE(ApplyProcessingRunWith(options, e, got.data(),
                                               static_cast<std::int32_t>(got.size()), decrypt));
            // The whole vectors are compared first, so the byte scan runs only on failure; it
            // stops because equal-length vectors that differ must differ at some index.
            if (got != want) {
                std::size_t first = 0;
                while (got[first] == want[first])
                    ++first;
                FAIL() << Describe(path, e, data.size(), decrypt, threads)
                       << ": first difference at byte " << first;
            }
        }
    }
};

// Names each instance after RunPathName, so a skipped or failing kernel shows by name.
INSTANTIATE_TEST_SUITE_P(Kernels, FastRunPathTest, ::testing::ValuesIn(kAllPaths),
                         [](const ::testing::TestParamInfo<RunPath>& param) {
                             return std::string(RunPathName(param.param));
                         });

// The groups of a run, as the reference form walks them.
struct Walk {
    // DataIdx at the start of each group, in walk order.
    std::vector<std::int64_t> starts;
    std::vector<std::pair<int, int>> pairs;  // (operator, selector)
};

// Callback for the reference form. It records only at kOperandsSet, the point where a group's
// operator and selector are known, into the Walk passed as context.
void Record(RunPoint point, const RunState& s, const std::uint8_t*, std::int32_t, void* context) {
    if (point == RunPoint::kOperandsSet) {
        auto& w = *static_cast<Walk*>(context);
        w.starts.push_back(s.DataIdx);
        w.pairs.emplace_back(s.KeyOperator, s.Group.Opand);
    }
}

TEST_F(FastRunTest, GroupsRepeatEvery128BytesAndMeetEveryPairOncePerPeriod) {
    // Checked on the reference form itself, for every starting operator and selector.
    for (int op = 0; op < 8; ++op) {
        for (int sel = 0; sel < 8; ++sel) {
            // Fields in order: operator, selector, value, offset 0, direction 1.
            OperationEntry e{op, sel, 0x12345678, 0, 1};
            Bytes data(1024);
            Walk w;
            ASSERT_TRUE(ApplyProcessingRunReference(e, data.data(), 1024, false, Record, &w));
            // 1024 bytes must yield at least seven periods of 64 groups, that is 448 groups.
            ASSERT_GE(w.starts.size(), 64u * 7);
            // Group g and group g+64 must start 128 bytes apart with the same pair; the check
            // stops once g+64 starts at or past byte 1020.
            for (std::size_t g = 0; g + 64 < w.starts.size() && w.starts[g + 64] < 1020; ++g) {
                EXPECT_EQ(w.starts[g + 64], w.starts[g] + 128) << op << " " << sel << " " << g;
                EXPECT_EQ(w.pairs[g + 64], w.pairs[g]);
            }
            // Every window of 64 consecutive groups, from any of the first 64 starts, must meet
            // all 64 pairs once; the index is operator*8+selector, so operator 3 with selector 5
            // marks slot 29.
            for (std::size_t from = 0; from < 64; ++from) {
                std::vector<bool> seen(64, false);
                for (std::size_t g = from; g < from + 64; ++g)
                    seen[static_cast<std::size_t>(w.pairs[g].first * 8 + w.pairs[g].second)] = true;
                EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 64);
            }
        }
    }
}

TEST_F(FastRunTest, PlansOfEveryPhaseCoverTheirPeriodAndPairTheRotatingBytes) {
    auto plan = std::make_unique<fastrun::PeriodPlan>();
    for (int op = 0; op < 8; ++op) {
        for (int sel = 0; sel < 8; ++sel) {
            // Builds a plan for every starting operator, selector, phase 0 to 63 and direction.
            for (int phase = 0; phase < 64; ++phase) {
                for (bool decrypt : {false, true}) {
                    fastrun::BuildPeriodPlan(*plan, op, sel, 0xDEADBEEF, decrypt, phase);
                    // The avx512 plan must be usable at every phase.
                    ASSERT_TRUE(plan->avx512.usable) << op << " " << sel << " " << phase;
                    // The block kernels take every period that starts on a whole block.
                    ASSERT_EQ(plan->blocks.usable, phase % 8 == 0)
                        << op << " " << sel << " " << phase;
                    // The groups must tile the 128-byte period with no gap or overlap: each offset
                    // equals the previous end, and the sizes sum to 128.
                    int end = 0;
                    for (const auto& g : plan->groups) {
                        ASSERT_EQ(g.offset, end);
                        end += g.size;
                    }
                    EXPECT_EQ(end, 128);
                }
            }
        }
    }
}

// Stretches of periods past 1 MiB take another loop than those below it: whole, starting at the
// wrap-around, and split near either end.
TEST_P(FastRunPathTest, StretchesPastOneMebibyteOnOneThread) {
    std::mt19937_64 rng(11);
    // 2 MiB plus 77, that is 2,097,229 bytes, so the tail is not a whole period.
    const std::size_t n = (std::size_t{2} << 20) + 77;
    const Bytes data = RandomBytes(rng, n);
    // Offsets at the start, just past it, and 1000 bytes before the end.
    for (std::int64_t offset : {std::int64_t{0}, std::int64_t{1000}, std::int64_t(n) - 1000}) {
        OperationEntry e = RandomEntry(rng, 1);
        e.DatasetOffset = offset;
        for (bool decrypt : {false, true})
            ExpectSame(e, data, decrypt);
    }
}

TEST_P(FastRunPathTest, EveryLengthUpTo600AndAroundPeriodMultiples) {
    std::mt19937_64 rng(1);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 600; ++n)
        lengths.push_back(n);
    // (k-1)*128 + d gives one less than, exactly, and one more than k whole periods: k=8 gives
    // 1023, 1024 and 1025.
    for (std::size_t k : {8, 9, 31, 32, 33, 100, 513, 8192}) {
        for (std::size_t d : {127, 128, 129})
            lengths.push_back(k * 128 + d - 128);
    }
    lengths.push_back((std::size_t{1} << 20) + 77);
    for (std::size_t n : lengths) {
        const Bytes data = RandomBytes(rng, n);
        for (bool decrypt : {false, true}) {
            // A limit of 3n+1 lets offsets fall well past the end of the data as well as inside
            // it.
            const OperationEntry e = RandomEntry(rng, static_cast<std::int64_t>(3 * n + 1));
            ExpectSame(e, data, decrypt);
        }
    }
}

TEST_P(FastRunPathTest, EveryStartingPairAndEveryOffsetClass) {
    std::mt19937_64 rng(2);
    // 1341 bytes: ten whole periods plus 61.
    const std::size_t n = 2 * 128 * 5 + 61;
    const Bytes data = RandomBytes(rng, n);
    for (int op = 0; op < 8; ++op) {
        for (int sel = 0; sel < 8; ++sel) {
            for (bool decrypt : {false, true}) {
                // Every operator and selector pair starts a run, with a random 32-bit value and an
                // offset inside the data.
                OperationEntry e{op, sel, static_cast<std::int64_t>(rng() & 0xFFFFFFFF),
                                 static_cast<std::int64_t>(rng() % n), 1};
                ExpectSame(e, data, decrypt);
            }
        }
    }
    // Start offsets in every position modulo the period, near the end, at the end and beyond.
    for (std::int64_t offset = 0; offset < 300; ++offset) {
        OperationEntry e = RandomEntry(rng, 1);
        e.DatasetOffset = offset;
        ExpectSame(e, data, offset % 2 == 1);
    }
    // The last byte, one and two past the end, far past it, and the largest int32 offset.
    for (std::int64_t offset : {std::int64_t{n} - 1, std::int64_t{n}, std::int64_t{n} + 1,
                                std::int64_t{n} * 7 + 130, std::int64_t{2147483647}}) {
        OperationEntry e = RandomEntry(rng, 1);
        e.DatasetOffset = offset;
        ExpectSame(e, data, false);
        ExpectSame(e, data, true);
    }
}

TEST_P(FastRunPathTest, OperandValuesAtTheEdgesOfEveryField) {
    std::mt19937_64 rng(3);
    const Bytes data = RandomBytes(rng, 1000);
    for (std::int64_t value :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{0x80000000}, std::int64_t{0xFFFFFFFF},
          std::int64_t{0x7FFF8000}, std::int64_t{0x0000FF0F}, std::int64_t{0x1F1F1F1F}}) {
        for (int op = 0; op < 8; ++op) {
            // Selector (op*3)%8 gives 0, 3, 6, 1, 4, 7, 2, 5 for operators 0 to 7, so each
            // selector is met once per value.
            OperationEntry e{op, (op * 3) % 8, value, static_cast<std::int64_t>(rng() % 2000), 1};
            ExpectSame(e, data, false);
            ExpectSame(e, data, true);
        }
    }
    // Data of all zeros and all ones drives every carry chain to its end.
    for (std::uint8_t fill : {std::uint8_t{0}, std::uint8_t{0xFF}}) {
        const Bytes flat(777, fill);
        for (int op = 0; op < 8; ++op) {
            // All-zero data gets the all-ones value and all-ones data gets 1, with selector 7-op.
            OperationEntry e{op, 7 - op, fill == 0 ? 0xFFFFFFFF : 1, 5, 1};
            ExpectSame(e, flat, false);
            ExpectSame(e, flat, true);
        }
    }
}

TEST_P(FastRunPathTest, WholeOperationsListsFromRandomKeysAndTheirRoundTrip) {
    std::mt19937_64 rng(4);
    const std::string alphabet = " ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int trial = 0; trial < 12; ++trial) {
        std::string key;
        const std::size_t keyLen = 1 + rng() % 30;
        while (key.size() < keyLen)
            key += alphabet[rng() % alphabet.size()];
        // The first and last key characters are fixed, whatever the random draw gave.
        key.front() = 'Q';
        key.back() = 'Z';
        // The first four trials use lengths up to 300; the rest use up to 200000.
        const std::size_t n = trial < 4 ? 1 + rng() % 300 : 1 + rng() % 200000;
        const auto len = static_cast<std::int32_t>(n);
        const OperationsList list = BuildOperationsList(key, len);
        const Bytes original = RandomBytes(rng, n);
        Bytes want = original;
        Bytes got = original;
        // Applies the whole list in order on both sides; the bytes must match after every entry
        // has run.
        for (const auto& e : list) {
            ASSERT_TRUE(ApplyProcessingRunReference(e, want.data(), len, false));
            ASSERT_TRUE(ApplyProcessingRunWith(GetParam(), e, got.data(), len, false));
        }
        ASSERT_EQ(got, want) << key << " len " << n;
        // Running the list backward with decrypt set must restore the original bytes.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            ASSERT_TRUE(ApplyProcessingRunWith(GetParam(), *it, got.data(), len, true));
        ASSERT_EQ(got, original) << key << " len " << n;
    }
}

TEST_P(FastRunPathTest, ThreadedRunsGiveTheSameBytes) {
    std::mt19937_64 rng(5);
    for (std::size_t n : {std::size_t{129}, std::size_t{128 * 9 + 5}, std::size_t{300001}}) {
        const Bytes data = RandomBytes(rng, n);
        // Thread counts 0, 2 and 3 each go through ExpectSame with a threshold of 0; the second
        // entry of each three decrypts.
        for (unsigned threads : {0u, 2u, 3u}) {
            for (int i = 0; i < 3; ++i) {
                const OperationEntry e = RandomEntry(rng, static_cast<std::int64_t>(n));
                ExpectSame(e, data, i == 1, threads);
            }
        }
    }
}

TEST_P(FastRunPathTest, A12MegabyteRun) {
    std::mt19937_64 rng(6);
    const Bytes data = RandomBytes(rng, 12'000'017);
    // Operator 6, selector 1, offset near the middle of 12,000,017 bytes, with thread count 0.
    ExpectSame(OperationEntry{6, 1, 0x9E3779B9, 5'999'999, 1}, data, false, 0);
}

TEST_P(FastRunPathTest, FusedRunsGiveTheBytesOfOneRunAfterAnother) {
    std::mt19937_64 rng(8);
    struct Case {
        std::size_t len, runs, fused;
        std::int64_t tile;
        unsigned threads;
    };
    // Small tiles make many tiles and seams; lengths just above and below two tiles switch
    // between fused and one by one.
    const std::vector<Case> cases = {
        {1, 3, 4, 2048, 1},          {300, 5, 4, 2048, 1},       {8191, 7, 3, 2048, 1},
        {8192, 7, 3, 2048, 1},       {20000, 9, 4, 1024, 1},     {20000, 9, 9, 1024, 0},
        {100003, 10, 4, 4096, 0},    {100003, 10, 5, 3000, 3},   {300007, 6, 6, 32768, 0},
        {70001, 100, 100, 20000, 0}, {1000003, 12, 12, 4096, 0}, {500009, 8, 8, 4096, 3},
        {300007, 6, 6, 65536, 0},
    };
    // Each case sets the length, how many runs the list holds, the fusedRuns and tileBytes
    // options, and the thread count.
    for (const auto& c : cases) {
        const auto len = static_cast<std::int32_t>(c.len);
        OperationsList list;
        for (std::size_t i = 0; i < c.runs; ++i)
            list.push_back(RandomEntry(rng, std::int64_t{len} * 2));
        const Bytes original = RandomBytes(rng, c.len);
        for (bool decrypt : {false, true}) {
            Bytes want = original;
            for (std::size_t i = 0; i < list.size(); ++i) {
                // Decryption walks the list from its last entry to its first.
                const auto& e = list[decrypt ? list.size() - 1 - i : i];
                ASSERT_TRUE(ApplyProcessingRunReference(e, want.data(), len, decrypt));
            }
            {
                const RunPath path = GetParam();
                RunOptions options;
                options.path = path;
                options.threads = c.threads;
                options.parallelMinBytes = 0;
                options.fusedRuns = c.fused;
                options.tileBytes = c.tile;
                Bytes got = original;
                std::size_t marks = 0;
                // Each range told must already hold the result, and every byte is told once.
                std::vector<int> told(c.len, 0);
                // Set if the final callback is told of a byte that does not yet hold its expected
                // value.
                bool early = false;
                // Called with a half-open range [from, to); it counts each byte told and compares
                // it with want at that moment.
                const FinalBytes final = [&](std::int64_t from, std::int64_t to) {
                    for (std::int64_t i = from; i < to; ++i) {
                        ++told[static_cast<std::size_t>(i)];
                        early = early || got[static_cast<std::size_t>(i)] !=
                                             want[static_cast<std::size_t>(i)];
                    }
                };
                ASSERT_TRUE(ApplyProcessingRuns(
                    list, got.data(), len, decrypt, [&] { ++marks; }, options, final));
                // The mark callback must fire exactly once per entry of the list.
                EXPECT_EQ(marks, list.size());
                const auto what = [&] {
                    return std::string(RunPathName(path)) + " len " + std::to_string(c.len) +
                           " runs " + std::to_string(c.runs) + " fused " + std::to_string(c.fused) +
                           " tile " + std::to_string(c.tile) + " threads " +
                           std::to_string(c.threads) + " decrypt " + std::to_string(decrypt);
                };
                ASSERT_TRUE(got == want) << what();
                EXPECT_FALSE(early) << what();
                // Counting the 1s in told proves that every byte was told exactly once.
                EXPECT_EQ(std::count(told.begin(), told.end(), 1),
                          static_cast<std::ptrdiff_t>(c.len))
                    << what();
            }
        }
    }
}

TEST_F(FastRunTest, FusedRunsRefuseAListWithAnInvalidEntry) {
    std::mt19937_64 rng(9);
    const Bytes original = RandomBytes(rng, 5000);
    OperationsList list = {RandomEntry(rng, 5000), RandomEntry(rng, 5000)};
    // Selector 9 is out of range; the entry comes after two valid ones.
    list.push_back({0, 9, 0, 0, 1});
    Bytes got = original;
    int marks = 0;
    int told = 0;
    EXPECT_FALSE(ApplyProcessingRuns(
        list, got.data(), 5000, false, [&] { ++marks; }, RunOptions{},
        [&](std::int64_t, std::int64_t) { ++told; }));
    // No data change, no mark and no final range, even though the first two entries are valid: the
    // whole list is refused before any run.
    EXPECT_EQ(got, original);
    EXPECT_EQ(marks, 0);
    EXPECT_EQ(told, 0);
    // Null data with no callbacks is refused too.
    EXPECT_FALSE(ApplyProcessingRuns(list, nullptr, 5000, false, nullptr));
}

TEST_P(FastRunPathTest, InvalidEntriesAreRefusedAndTouchNothing) {
    const OperationEntry good{1, 2, 3, 4, 1};
    struct Case {
        const char* what;
        OperationEntry entry;
        std::int32_t len;
    };
    // Each case puts one field just outside its range, or gives a length of zero or less.
    const std::vector<Case> cases = {
        {"operator 8", {8, 0, 0, 0, 1}, 300},
        {"operator -1", {-1, 0, 0, 0, 1}, 300},
        {"selector 8", {0, 8, 0, 0, 1}, 300},
        {"selector -1", {0, -1, 0, 0, 1}, 300},
        {"value -1", {0, 0, -1, 0, 1}, 300},
        {"value 2^32", {0, 0, std::int64_t{1} << 32, 0, 1}, 300},
        {"offset -1", {0, 0, 0, -1, 1}, 300},
        {"offset 2^31", {0, 0, 0, std::int64_t{1} << 31, 1}, 300},
        {"direction 0", {0, 0, 0, 0, 0}, 300},
        {"direction -1", {0, 0, 0, 0, -1}, 300},
        {"direction 2", {0, 0, 0, 0, 2}, 300},
        {"length 0", good, 0},
        {"length -5", good, -5},
    };
    std::mt19937_64 rng(7);
    const Bytes original = RandomBytes(rng, 300);
    for (const auto& c : cases) {
        Bytes ref = original;
        // The reference form must refuse every case as well.
        EXPECT_FALSE(ApplyProcessingRunReference(c.entry, ref.data(), c.len, false)) << c.what;
        {
            const RunPath path = GetParam();
            Bytes got = original;
            EXPECT_FALSE(ApplyProcessingRunWith(path, c.entry, got.data(), c.len, false))
                << c.what << " " << RunPathName(path);
            // A refused run must leave the data untouched on the kernel path.
            EXPECT_EQ(got, original) << c.what;
        }
    }
    // A null data pointer is refused even with a valid entry.
    EXPECT_FALSE(ApplyProcessingRun(good, nullptr, 10, false));
}

}  // namespace
}  // namespace cipher

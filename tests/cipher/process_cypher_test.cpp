// ProcessCypher on real files: key cleaning and its tests, the data file, round trips and the
// progress marks.
#include "cipher/process_cypher.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cipher/operations_list.h"
#include "cipher/processing_run.h"
#include "cipher/shared_state.h"
#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "support/scripted_backend.h"
#include "support/temporary_folder.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Drives ProcessCypher end to end on real files in a temporary folder and checks its return value,
// the ErrorMessage and WarningMessage texts, the output file and the '*' progress marks left on
// the screen. The fixture fills the shared tables and clears the message globals before each test,
// and Run clears both messages again before each call. Tests expect -1 for a finished request and
// 0 for a refused one, and a refused request must neither create the output file nor draw marks.
// Some tests also resize sparse files, read a kernel attribute file or lower the address-space
// limit to reach paths that ordinary data cannot.
const std::string kBlank = "Error: Cypher Key is blank.";
const std::string kTooLong =
    "Error: Cypher Key is too long. (arbitrary maximum for this program implementation is 100 "
    "characters)";
const std::string kShort =
    "-- WARNING: Cypher Key SHOULD be at least 20 characters in length, but processing using "
    "requested key.";
const std::string kNoData = "Unexpected Error: No data found to process.";
const std::string kKey = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG";

// Counts every '*' cell on the whole screen, so marks left by an earlier run are counted too;
// tests that check a count clear the screen before the run.
int MarksOnScreen() {
    const auto screen = platform::TakeScreenSnapshot();
    int marks = 0;
    for (const auto& cell : screen.cells) {
        marks += cell.ch == '*' ? 1 : 0;
    }
    return marks;
}

class ProcessCypherTest : public testsupport::ConsoleFixture {
  protected:
    // The tables are filled before any ProcessCypher call, and the globals are reset because they
    // outlive each test and would otherwise carry text from the one before.
    void SetUp() override {
        ConsoleFixture::SetUp();
        cipher::FillSharedTables();
        cipher::ErrorMessage.clear();
        cipher::WarningMessage.clear();
        platform::ErrorNumber = 0;
    }

    // One request, as the run loop makes it: both messages cleared first.
    std::int16_t Run(const std::string& mode, const std::string& key, const fs::path& data,
                     const fs::path& out) {
        // Clearing matters because ProcessCypher appends its warning to whatever WarningMessage
        // already holds, as the end of KeyLengthLimitsAndTheShortKeyWarning shows.
        cipher::ErrorMessage.clear();
        cipher::WarningMessage.clear();
        return cipher::ProcessCypher(mode, key, data.string(), out.string());
    }

    // A data file of `size` bytes under an address-space limit that leaves no room for it.
    void ExpectOutOfMemory(std::uintmax_t size);

    testsupport::TemporaryFolder folder_;
    // Declared after folder_, so folder_ is already constructed when this reference is bound to
    // its path.
    const fs::path& dir_ = folder_.path();
};

TEST_F(ProcessCypherTest, KeysThatAreRefused) {
    const fs::path data = dir_ / "data.bin";
    const fs::path out = dir_ / "out.bin";
    WriteFile(data, "some data to keep");
    struct Case {
        std::string key;
        std::string error;
    };
    // Every blank case is empty once digits, punctuation, tabs and bytes above 127 are dropped and
    // the end spaces are trimmed. Length is counted after trimming, so the spaced 101-character
    // key is still refused. If 65541 were kept in 16 bits it would wrap to 5 and pass as a short
    // key, and 40000 would wrap to a negative length, so both must come back too long.
    const std::vector<Case> cases = {
        {"", kBlank},
        {"      ", kBlank},
        {"12345 !?.,;\t\t 678", kBlank},    // only dropped characters and spaces
        {"\xE9\xFC\x80\xFF", kBlank},       // bytes above 127 are dropped too
        {std::string(101, 'K'), kTooLong},  // 101 is one too many
        {std::string(" ").append(101, 'k').append(" "), kTooLong},
        {std::string(40000, 'A'), kTooLong},  // counted whole, not in 16 bits
        {std::string(65536 + 5, 'Q'), kTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.substr(0, 30));
        // A refusal leaves no warning, creates no output file and draws no marks.
        EXPECT_EQ(Run("E", c.key, data, out), 0);
        EXPECT_EQ(cipher::ErrorMessage, c.error);
        EXPECT_EQ(cipher::WarningMessage, "");
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(MarksOnScreen(), 0);
    }
}

TEST_F(ProcessCypherTest, KeyLengthLimitsAndTheShortKeyWarning) {
    const fs::path data = dir_ / "data.bin";
    const fs::path out = dir_ / "out.bin";
    WriteFile(data, RandomBytes(300, 1));
    struct Case {
        std::string key;
        bool warned;
    };
    // 100 characters is still allowed. The second key is 104 raw characters, trimmed to 50 + 1 +
    // 49 = 100. 20 characters is the shortest key with no warning, and "1a2" cleans down to the
    // single letter "A".
    const std::vector<Case> cases = {
        {std::string(100, 'Z'), false},
        {"  " + std::string(50, 'M') + " " + std::string(49, 'n') + "  ", false},  // 100
        {std::string(20, 'A'), false},
        {std::string(19, 'A'), true},
        {"x", true},
        {"1a2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A warned key still succeeds, and the output has the same 300 bytes as the data.
        EXPECT_EQ(Run("E", c.key, data, out), -1);
        EXPECT_EQ(cipher::ErrorMessage, "");
        EXPECT_EQ(cipher::WarningMessage, c.warned ? kShort : "");
        EXPECT_EQ(fs::file_size(out), 300u);
    }
    // The warning is added to what the message already holds.
    cipher::WarningMessage = "earlier. ";
    EXPECT_EQ(cipher::ProcessCypher("E", "x", data.string(), out.string()), -1);
    EXPECT_EQ(cipher::WarningMessage, "earlier. " + kShort);
}

TEST_F(ProcessCypherTest, KeysAreCleanedBeforeUse) {
    const fs::path data = dir_ / "data.bin";
    WriteFile(data, RandomBytes(5000, 2));
    // Each call overwrites the same output file and returns its bytes, so equal results mean the
    // two keys cleaned to the same text.
    const auto encrypt = [&](const std::string& key) {
        const fs::path out = dir_ / "cleaned.bin";
        EXPECT_EQ(Run("E", key, data, out), -1) << cipher::ErrorMessage;
        return ReadFile(out);
    };
    const std::string plain = encrypt("HELLO WORLD OF CYPHERS");
    EXPECT_TRUE(encrypt("hello world of cyphers") == plain);
    // The tab and the comma are dropped, which joins "Hel" and "lo", "of42" becomes "OF", and the
    // spaces at the ends are trimmed.
    EXPECT_TRUE(encrypt("  Hel\tlo, World of42 Cyphers!  ") == plain);
    EXPECT_TRUE(encrypt("9 hello world of cyphers 9") == plain);  // spaces left at the ends go
    // The 40000 digits are dropped before the length is checked, so this key is not refused as too
    // long.
    EXPECT_TRUE(encrypt(std::string(40000, '7') + "HELLO WORLD OF CYPHERS") == plain);
    // The doubled inner space survives cleaning, so this key differs from the one with a single
    // space.
    EXPECT_TRUE(encrypt("HELLO  WORLD OF CYPHERS") != plain);  // inner runs of spaces stay
}

TEST_F(ProcessCypherTest, DataFilesThatAreRefused) {
    const fs::path out = dir_ / "out.bin";
    const fs::path missing = dir_ / "no such file";
    const fs::path folder = dir_ / "a folder";
    const fs::path empty = dir_ / "empty.bin";
    fs::create_directory(folder);
    WriteFile(empty, "");

    // A folder is reported as not existing, just like a missing path, and an empty file gets its
    // own no-data error.
    EXPECT_EQ(Run("E", kKey, missing, out), 0);
    EXPECT_EQ(cipher::ErrorMessage, "Error: File does not exist: " + missing.string());
    EXPECT_EQ(Run("D", kKey, folder, out), 0);
    EXPECT_EQ(cipher::ErrorMessage, "Error: File does not exist: " + folder.string());
    EXPECT_EQ(Run("E", kKey, empty, out), 0);
    EXPECT_EQ(cipher::ErrorMessage, kNoData);
    EXPECT_EQ(cipher::WarningMessage, "");
    EXPECT_FALSE(fs::exists(out));  // not even created

    // A short key and a later failure: both texts stay.
    EXPECT_EQ(Run("E", "SHORT KEY", missing, out), 0);
    EXPECT_EQ(cipher::WarningMessage, kShort);
    EXPECT_EQ(cipher::ErrorMessage, "Error: File does not exist: " + missing.string());
    EXPECT_EQ(MarksOnScreen(), 0);

    // The empty file was closed again: the next request can open file number 1.
    const fs::path data = dir_ / "data.bin";
    WriteFile(data, "some data");
    // A plain success right after the refusals shows the refused files did not keep the file open.
    EXPECT_EQ(Run("E", kKey, data, out), -1) << cipher::ErrorMessage;
}

// All three sizes are above the 2,147,483,647 limit. 2^32 + 10 would shrink to 10 if the size were
// kept in 32 bits, so it must still be refused.
TEST_F(ProcessCypherTest, DataFilesOfTwoGibibytesOrMoreAreRefusedUnread) {
    const fs::path out = dir_ / "out.bin";
    const std::string limit = "(maximum for this program implementation is 2,147,483,647 bytes)";
    // Sparse files: nothing is read, so they cost no disk.
    for (const std::uintmax_t size :
         {std::uintmax_t{1} << 31, std::uintmax_t{1} << 32, (std::uintmax_t{1} << 32) + 10}) {
        SCOPED_TRACE(size);
        const fs::path big = dir_ / "big.bin";
        WriteFile(big, "");
        fs::resize_file(big, size);
        EXPECT_EQ(Run("E", kKey, big, out), 0);
        EXPECT_EQ(cipher::ErrorMessage, "Error: Data file is too large to process, '" +
                                            big.string() + "' " + limit + ".");
        EXPECT_FALSE(fs::exists(out));
        fs::remove(big);
        // The refused file was closed again: the next request can open file number 1.
        const fs::path data = dir_ / "data.bin";
        WriteFile(data, "some data");
        // Each refused size is followed by a good request, and its output is removed so the next
        // size's refusal can check that no output exists.
        EXPECT_EQ(Run("E", kKey, data, out), -1) << cipher::ErrorMessage;
        fs::remove(out);
    }
}

// The largest data file that is not refused, 2,147,483,647 bytes, gets as far as the data set's
// memory too.
TEST_F(ProcessCypherTest, NoMemoryForTheDataSetEndsTheProgramWithOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#endif
    // 1 GiB and the 2,147,483,647-byte maximum both pass the size check and then fail when memory
    // is reserved for the data set under the tight limit.
    for (const std::uintmax_t size : {std::uintmax_t{1} << 30, std::uintmax_t{2147483647}}) {
        SCOPED_TRACE(size);
        ExpectOutOfMemory(size);
    }
}

void ProcessCypherTest::ExpectOutOfMemory(std::uintmax_t size) {
    const fs::path big = dir_ / "big.bin";
    const fs::path out = dir_ / "out.bin";
    WriteFile(big, "");
    fs::resize_file(big, size);  // sparse
    // The count is taken first, so only a fatal message added by this run is checked.
    const std::size_t shown = backend().FatalMessages().size();
    // Room for what the process has mapped now, not for a GiB more.
    long pages = 0;
    // The first field of statm is the process's total mapped size in pages.
    std::ifstream("/proc/self/statm") >> pages;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    rlimit tight = saved;
    // Current size plus 256 MiB: for example, 50000 pages of 4096 bytes gives about 195 MiB, so
    // the limit comes to about 451 MiB, far below a 1 GiB data set.
    tight.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                     (rlim_t{256} << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    bool ended = false;
    try {
        Run("E", kKey, big, out);
    } catch (const platform::ProgramEnded&) {
        ended = true;
    }
    ::setrlimit(RLIMIT_AS, &saved);
    EXPECT_TRUE(ended) << cipher::ErrorMessage;
    ASSERT_EQ(backend().FatalMessages().size(), shown + 1);
    // The fatal path is expected to record "Out of memory" and end the request by throwing
    // ProgramEnded.
    EXPECT_EQ(backend().FatalMessages().back().text, "Out of memory");
    EXPECT_FALSE(fs::exists(out));
    fs::remove(big);
}

TEST_F(ProcessCypherTest, AShortReadWritesNothing) {
    // Kernel attribute files report a length of a page but hold a line: a real short read.
    const fs::path attribute = "/sys/kernel/mm/transparent_hugepage/enabled";
    std::error_code error;
    // Skipped where the file is absent or reports 100 bytes or fewer, since then no short read can
    // be relied on.
    if (!fs::is_regular_file(attribute, error) || fs::file_size(attribute, error) <= 100) {
        GTEST_SKIP() << "no kernel attribute file that reads short: " << attribute;
    }
    const auto reported = fs::file_size(attribute);
    const auto actual = ReadFile(attribute).size();
    const fs::path out = dir_ / "out.bin";
    // The error names both counts: the bytes actually read and the size the file system reported.
    // Nothing is written and no marks are drawn.
    EXPECT_EQ(Run("E", kKey, attribute, out), 0);
    EXPECT_EQ(cipher::ErrorMessage, "Error reading data file, '" + attribute.string() + "': only " +
                                        std::to_string(actual) + " of " + std::to_string(reported) +
                                        " bytes could be read.");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(MarksOnScreen(), 0);
}

TEST_F(ProcessCypherTest, AnUnknownModeIsRefused) {
    const fs::path data = dir_ / "data.bin";
    const fs::path out = dir_ / "out.bin";
    WriteFile(data, "abc");
    // Modes are matched exactly: lower case, extra characters or a trailing space are refused, and
    // the mode is quoted back as given.
    for (const std::string mode : {"", "e", "X", "ED", "E "}) {
        EXPECT_EQ(Run(mode, kKey, data, out), 0);
        EXPECT_EQ(cipher::ErrorMessage, "Error: Unknown cypher mode, '" + mode +
                                            "' (E to encrypt or D to decrypt are the only modes).");
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(ProcessCypherTest, RoundTripsOfManySizes) {
    const fs::path data = dir_ / "data.bin";
    const fs::path coded = dir_ / "data.quandrelle";
    const fs::path back = dir_ / "data.decrypted";
    const std::string key = "  Round trip key, with 3 digits & more  ";
    // 33 is the length of the cleaned key, where "3", "," and "&" are dropped and leave double
    // spaces. This matches the 43 marks seen for the 43-character kKey.
    const int runs = 33;  // "ROUND TRIP KEY WITH  DIGITS  MORE"
    for (const std::size_t size :
         {1,  2,   3,   4,   5,   7,   8,    9,    15,   16,   17,    31,
          33, 127, 128, 129, 255, 256, 1000, 4095, 4096, 4097, 65537, (1 << 20) + 3}) {
        SCOPED_TRACE(size);
        const std::string original = RandomBytes(size, static_cast<std::uint32_t>(size));
        WriteFile(data, original);
        platform::ClearScreen();
        ASSERT_EQ(Run("E", key, data, coded), -1) << cipher::ErrorMessage;
        EXPECT_EQ(MarksOnScreen(), runs);
        const std::string encrypted = ReadFile(coded);
        EXPECT_EQ(encrypted.size(), size);
        // A difference from the original is only required from 16 bytes up.
        if (size >= 16) {
            EXPECT_NE(encrypted, original);
        }
        platform::ClearScreen();
        ASSERT_EQ(Run("D", key, coded, back), -1) << cipher::ErrorMessage;
        EXPECT_EQ(MarksOnScreen(), runs);
        EXPECT_EQ(ReadFile(back), original);
        EXPECT_EQ(cipher::ErrorMessage, "");
        EXPECT_EQ(cipher::WarningMessage, "");
    }
    // No temporary file is left beside the outputs.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

// With the diagnostic switch on, the runs go group by group instead of fused over tiles: the
// output and the marks must not differ.
TEST_F(ProcessCypherTest, StepByStepRunsGiveTheSameOutputAsFusedOnes) {
    const fs::path data = dir_ / "data.bin";
    const fs::path fused = dir_ / "fused.bin";
    const fs::path stepwise = dir_ / "stepwise.bin";
    WriteFile(data, RandomBytes(300001, 7));
    for (const char* mode : {"E", "D"}) {
        SCOPED_TRACE(mode);
        platform::ClearScreen();
        ASSERT_EQ(Run(mode, kKey, data, fused), -1) << cipher::ErrorMessage;
        EXPECT_EQ(MarksOnScreen(), 43);
        // A value of -1 turns on step-by-step runs. It is reset before the assertion so a failed
        // run does not leave it on for later tests.
        cipher::DebugMode = -1;
        platform::ClearScreen();
        const auto status = Run(mode, kKey, data, stepwise);
        cipher::DebugMode = 0;
        ASSERT_EQ(status, -1) << cipher::ErrorMessage;
        EXPECT_EQ(MarksOnScreen(), 43);
        EXPECT_EQ(ReadFile(stepwise), ReadFile(fused));
    }
}

// A data file large enough to be read by all workers at once and run on all of them: the output
// is the reference run's, byte for byte (one run, so the reference form stays quick).
TEST_F(ProcessCypherTest, ALargeDataFileGivesTheReferenceRunsBytes) {
    const fs::path data = dir_ / "data.bin";
    const fs::path coded = dir_ / "coded.bin";
    // 9 MiB plus 77 bytes, so the length does not end on a round boundary.
    const std::size_t size = (std::size_t{9} << 20) + 77;
    std::string want = RandomBytes(size, 9);
    WriteFile(data, want);
    const auto len = static_cast<std::int32_t>(size);
    // The key "Q" gives a list with one operation, which is applied in place to want to form the
    // expected bytes.
    const cipher::OperationsList list = cipher::BuildOperationsList("Q", len);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(cipher::ApplyProcessingRunReference(
        list[0], reinterpret_cast<std::uint8_t*>(want.data()), len, false));
    ASSERT_EQ(Run("E", "Q", data, coded), -1) << cipher::ErrorMessage;
    EXPECT_TRUE(ReadFile(coded) == want);
}

TEST_F(ProcessCypherTest, OutputToTheDataFileItself) {
    const fs::path data = dir_ / "data.bin";
    const std::string original = RandomBytes(100000, 7);
    WriteFile(data, original);
    // Input and output are the same path, and the result replaces the data in place.
    ASSERT_EQ(Run("E", kKey, data, data), -1) << cipher::ErrorMessage;
    const std::string encrypted = ReadFile(data);
    EXPECT_EQ(encrypted.size(), original.size());
    EXPECT_NE(encrypted, original);
    ASSERT_EQ(Run("D", kKey, data, data), -1) << cipher::ErrorMessage;
    EXPECT_EQ(ReadFile(data), original);
    // The data file is the only entry left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ProcessCypherTest, DecryptingWithAnotherKeyGivesOtherBytesWithoutError) {
    const fs::path data = dir_ / "data.bin";
    const fs::path coded = dir_ / "coded.bin";
    const fs::path back = dir_ / "back.bin";
    const std::string original = RandomBytes(20000, 9);
    WriteFile(data, original);
    // The other keys differ from kKey by one added or one changed letter, or completely.
    ASSERT_EQ(Run("E", kKey, data, coded), -1);
    for (const std::string other :
         {"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOGS", "A DIFFERENT KEY ALTOGETHER HERE",
          "THE QUICK BROWN FOX JUMPS OVER THE LAZY COG"}) {
        SCOPED_TRACE(other);
        // Decrypting with the wrong key still succeeds and keeps the size, but it does not give
        // back the original.
        EXPECT_EQ(Run("D", other, coded, back), -1);
        EXPECT_EQ(cipher::ErrorMessage, "");
        const std::string decrypted = ReadFile(back);
        EXPECT_EQ(decrypted.size(), original.size());
        EXPECT_NE(decrypted, original);
    }
    // Encrypting twice with the same key gives the same bytes; decrypting is not encrypting.
    const fs::path again = dir_ / "again.bin";
    ASSERT_EQ(Run("E", kKey, data, again), -1);
    EXPECT_EQ(ReadFile(again), ReadFile(coded));
    // Decrypting the plain data with the same key gives bytes that differ from encrypting it.
    ASSERT_EQ(Run("D", kKey, data, again), -1);
    EXPECT_NE(ReadFile(again), ReadFile(coded));
}

}  // namespace

// What the log must not change, and what becomes of records that cannot be written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cipher/diagnostic_log.h"
#include "cipher/process_cypher.h"
#include "cipher/shared_state.h"
#include "log_fixture.h"
#include "platform/screen.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// What a request leaves that a user can see.
struct Outcome {
    std::int16_t status = 0;
    std::string output;
    std::string error;
    std::string warning;
    std::string screen;  // every cell's byte and colour

    bool operator==(const Outcome&) const = default;
};

class LogEffectsTest : public logtest::LogFixture {
  protected:
    // One request from a clear screen with the log as `debugMode` says, the header and trailer
    // around it when the log is on.
    static Outcome Request(std::int16_t debugMode, const std::string& mode, const std::string& key,
                           const std::string& data) {
        cipher::DebugMode = debugMode;
        WriteFile("data.bin", data);
        fs::remove("out.bin");
        cipher::ErrorMessage.clear();
        cipher::WarningMessage.clear();
        platform::ClearScreen();
        if (debugMode != 0)
            cipher::WriteRunHeader("Encrypting");
        Outcome o;
        o.status = cipher::ProcessCypher(mode, key, "data.bin", "out.bin");
        if (debugMode != 0)
            cipher::WriteRunTrailer("Encrypted", 0.25);
        o.output = ReadFile("out.bin");
        o.error = cipher::ErrorMessage;
        o.warning = cipher::WarningMessage;
        o.screen = logtest::ScreenCells();
        return o;
    }
};

TEST_F(LogEffectsTest, OutputMessagesAndScreenAreTheSameWithTheLogOnAndOff) {
    struct Case {
        const char* mode;
        std::string key;
        std::string data;
    };
    const std::vector<Case> cases = {
        {"E", "THE QUICK BROWN FOX JUMPS", RandomBytes(400, 1)},
        {"D", "THE QUICK BROWN FOX JUMPS", RandomBytes(400, 2)},
        {"E", "short key", RandomBytes(333, 3)},  // with the warning
        {"D", "Q", std::string(1, '\x7F')},
        {"E", "", "data"},  // a failure
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.key);
        const Outcome off = Request(0, c.mode, c.key, c.data);
        const Outcome on = Request(-1, c.mode, c.key, c.data);
        EXPECT_EQ(on, off);
        EXPECT_GT(fs::file_size(logtest::kLogName), 0u);
    }
}

TEST_F(LogEffectsTest, ALogThatCannotBeWrittenIsLostWithoutATrace) {
    const std::string data = RandomBytes(500, 4);
    const Outcome off = Request(0, "E", "A KEY OF TWENTY CHARS", data);
    fs::create_directory(logtest::kLogName);  // the log's name taken by a folder
    const Outcome on = Request(-1, "E", "A KEY OF TWENTY CHARS", data);
    EXPECT_EQ(on, off);
    EXPECT_EQ(on.status, -1);
    EXPECT_TRUE(fs::is_directory(logtest::kLogName));
    EXPECT_TRUE(fs::is_empty(logtest::kLogName));
}

TEST_F(LogEffectsTest, RecordsWithoutAHeaderAreLostAndLeaveTheNextRequestClean) {
    // The engine's records with no run header before them: file 9 is not open, so they are
    // dropped, and none of them may turn up in the next request's log.
    WriteFile("data.bin", RandomBytes(200, 5));
    EXPECT_EQ(cipher::ProcessCypher("E", "UNHEADED REQUEST KEY", "data.bin", "out.bin"), -1);
    EXPECT_FALSE(fs::exists(logtest::kLogName));

    cipher::WriteRunHeader("Encrypting");
    cipher::WriteRunTrailer("Encrypted", 0.25);
    EXPECT_EQ(ReadFile(logtest::kLogName),
              logtest::Lines({"", "Encrypting file...",
                              "01-15-2026 12:00:00 ----------------------------------------", "",
                              "File Encrypted.", "Processing time in seconds = .25 "}));
}

}  // namespace

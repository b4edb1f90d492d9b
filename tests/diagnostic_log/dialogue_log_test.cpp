// The log of whole dialogues, driven through the scripted backend: the run loop writes each
// request's header and trailer around the engine's records.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cipher/shared_state.h"
#include "console/console_main.h"
#include "console/dialogue_state.h"
#include "console/run_loop.h"
#include "console/shared_constants.h"
#include "expected_records.h"
#include "log_fixture.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "support/scripted_backend.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;
using logtest::Lines;
using testsupport::ReadFile;
using testsupport::WriteFile;

const std::string kEnter = "\r", kEsc = "\x1b";
const std::string kKey = "THE QUICK BROWN FOX JUMPS";
constexpr int kRows = 400;

// The scripted clock moves only while the dialogue waits for keys, so every request takes 0
// seconds; the time of day in a header depends on how long the prompts waited (MaskedTimes).
const std::string kEncryptingHeader = Lines(
    {"", "Encrypting file...", "01-15-2026 hh:mm:ss ----------------------------------------"});
const std::string kEncryptedTrailer =
    Lines({"", "File Encrypted.", "Processing time in seconds = 0 "});

// The log with the time of day of every run header, checked for its form, as hh:mm:ss.
std::string MaskedTimes(const std::string& log) {
    static const std::regex time(
        "(\\r\\n[0-9]{2}-[0-9]{2}-[0-9]{4}) [0-2][0-9]:[0-5][0-9]:[0-5][0-9] -");
    return std::regex_replace(log, time, "$1 hh:mm:ss -");
}

class DialogueLogTest : public logtest::LogFixture {
  protected:
    void Type(const std::vector<std::string>& script) {
        for (const auto& entry : script)
            backend().Type(entry);
    }

    // The run loop alone, from a fresh tall screen and dialogue, with the log as `debugMode`
    // says; ESC at the mode prompt after the script ends it.
    void RunDialogue(std::int16_t debugMode, const std::vector<std::string>& script) {
        platform::ResetKeyQueue();
        platform::OpenTextScreen(100, kRows);
        platform::SetForegroundColor(7);
        console::SetOneCharacterConstants();
        console::ResetDialogue();
        cipher::ErrorMessage.clear();
        cipher::WarningMessage.clear();
        cipher::DebugMode = debugMode;
        Type(script);
        Type({kEsc});
        ASSERT_NO_THROW(console::RunLoop());
        EXPECT_EQ(backend().ScriptLeft(), 0u) << "the dialogue returned before the script ended";
    }

    // The whole program: start-up, the script, ESC at the mode prompt and a key to end.
    void RunProgram(const std::vector<std::string>& script) {
        console::ResetDialogue();
        Type(script);
        Type({kEsc, "z"});
        EXPECT_TRUE(testsupport::RunUntilProgramEnded(console::ConsoleMain).has_value());
        EXPECT_EQ(backend().ScriptLeft(), 0u);
    }
};

TEST_F(DialogueLogTest, OutputFilesAndScreensAreTheSameWithTheLogOnAndOff) {
    const std::string data = testsupport::RandomBytes(700, 11);
    // Encrypting under the offered name, then decrypting it back, each under the offered name.
    const std::vector<std::string> script = {
        "e", kEnter, kKey, kEnter, "data.txt", kEnter, kEnter,  //
        "d", kEnter, kKey, kEnter, "data",     kEnter, kEnter};
    struct Seen {
        std::string screen, encrypted, decrypted;
    };
    std::vector<Seen> seen;
    for (const std::int16_t debugMode : {std::int16_t{0}, std::int16_t{-1}}) {
        const fs::path folder = debugMode == 0 ? "off" : "on";
        fs::create_directory(folder);
        fs::current_path(folder);
        WriteFile("data.txt", data);
        RunDialogue(debugMode, script);
        seen.push_back(
            {logtest::ScreenCells(), ReadFile("data.quandrelle"), ReadFile("data.decrypted")});
        EXPECT_EQ(fs::exists(logtest::kLogName), debugMode != 0);
        if (debugMode != 0) {
            EXPECT_EQ(Log().find("QUICK BROWN"), std::string::npos) << "the key is in the log";
        }
        fs::current_path("..");
    }
    EXPECT_EQ(seen[1].screen, seen[0].screen);
    EXPECT_EQ(seen[1].encrypted, seen[0].encrypted);
    EXPECT_EQ(seen[1].decrypted, data);
    EXPECT_EQ(seen[0].decrypted, data);
}

TEST_F(DialogueLogTest, RequestsOfOneProgramRunAccumulate) {
    WriteFile("one.bin", "\x96");
    WriteFile("empty.bin", "");
    WriteFile(logtest::kLogName, "from the previous program run\r\n");
    // The key "A"; a key of blanks, refused as blank; a data file with nothing in it.
    RunProgram({"e", kEnter, "a",   kEnter, "one.bin",   kEnter, kEnter,          //
                "e", kEnter, "   ", kEnter, "one.bin",   kEnter, "y",    kEnter,  //
                "e", kEnter, kKey,  kEnter, "empty.bin", kEnter, kEnter});
    EXPECT_EQ(ReadFile("one.quandrelle"), "\x69");
    EXPECT_EQ(MaskedTimes(Log()), kEncryptingHeader + logtest::kKeyAOneByteRecords +
                                      kEncryptedTrailer + kEncryptingHeader + kEncryptedTrailer +
                                      kEncryptingHeader + kEncryptedTrailer);
}

TEST_F(DialogueLogTest, RequestsAbandonedWithEscWriteNothing) {
    WriteFile("data.txt", "some data");
    WriteFile("data.quandrelle", "old");
    WriteFile(logtest::kLogName, "from the previous program run\r\n");
    RunProgram({"e", kEnter, kEsc,                                              // at the key
                "e", kEnter, kKey, kEnter, kEsc,                                // at the data file
                "e", kEnter, kKey, kEnter, "data.txt", kEnter, kEsc,            // at the output
                "e", kEnter, kKey, kEnter, "data.txt", kEnter, kEnter, kEsc});  // overwrite?
    ASSERT_TRUE(fs::exists(logtest::kLogName));
    EXPECT_EQ(fs::file_size(logtest::kLogName), 0u);
    EXPECT_EQ(ReadFile("data.quandrelle"), "old");
}

}  // namespace

// The shipped front end has the diagnostic log off: start-up neither creates, nor empties, nor
// writes a file of the log's name.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "cipher/shared_state.h"
#include "console/console_main.h"
#include "support/scripted_backend.h"
#include "support/temporary_folder.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLogName = "quandrellecypherexample.debug";

class ShippedLogTest : public testsupport::ConsoleFixture {
  protected:
    // The requests of `script`, then ESC at the mode prompt and a key for the closing prompt.
    void RunProgram(const std::string& script = "") {
        backend().Type(script);
        backend().Type("\x1b");
        backend().Type("z");
        EXPECT_TRUE(testsupport::RunUntilProgramEnded(console::ConsoleMain).has_value());
        EXPECT_EQ(backend().ScriptLeft(), 0u);
    }

  private:
    testsupport::WorkingFolder folder_;
};

TEST_F(ShippedLogTest, TheProgramLeavesAFileOfTheLogsNameAlone) {
    // A request encrypting under the offered name.
    const std::string request = "e\rTHE QUICK BROWN FOX JUMPS\rdata.txt\r\r";
    testsupport::WriteFile("data.txt", "some data to encrypt");
    RunProgram(request);
    EXPECT_EQ(cipher::DebugMode, 0);
    EXPECT_TRUE(fs::exists("data.quandrelle"));
    EXPECT_FALSE(fs::exists(kLogName));

    testsupport::WriteFile(kLogName, "kept as it is\r\n");
    fs::last_write_time(kLogName, fs::last_write_time(kLogName) - std::chrono::hours(24));
    const auto before = fs::last_write_time(kLogName);
    RunProgram(request + "y\r");  // the output exists now: overwritten
    EXPECT_EQ(testsupport::ReadFile(kLogName), "kept as it is\r\n");
    EXPECT_EQ(fs::last_write_time(kLogName), before);
}

}  // namespace

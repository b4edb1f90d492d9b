// Start-up of the front end built with the log on: the log of the previous program run is
// emptied, and DebugMode is on for the whole program run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "cipher/shared_state.h"
#include "console/console_main.h"
#include "log_fixture.h"
#include "platform/keys.h"
#include "support/scripted_backend.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;

class LogStartUpTest : public logtest::LogFixture {
  protected:
    // ESC at the first prompt, then a key for the closing prompt.
    void RunProgram() {
        backend().Type("\x1b");
        backend().Type("z");
        EXPECT_TRUE(testsupport::RunUntilProgramEnded(console::ConsoleMain).has_value());
    }
};

TEST_F(LogStartUpTest, StartUpEmptiesTheLogOrCreatesItEmpty) {
    testsupport::WriteFile(logtest::kLogName, "records of the previous program run\r\n");
    cipher::DebugMode = 0;
    RunProgram();
    EXPECT_NE(cipher::DebugMode, 0);
    ASSERT_TRUE(fs::exists(logtest::kLogName));
    EXPECT_EQ(fs::file_size(logtest::kLogName), 0u);

    fs::remove(logtest::kLogName);
    RunProgram();
    ASSERT_TRUE(fs::exists(logtest::kLogName));
    EXPECT_EQ(fs::file_size(logtest::kLogName), 0u);
}

}  // namespace

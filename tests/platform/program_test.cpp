// The program's start and end: the working folder, the closing prompt.
#include "platform/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "support/scripted_backend.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ConsoleFixture;

// The working folder is moved to "/" first, so the test cannot pass just by already being in the
// executable's folder. It is restored before the check, so a failure does not leave later tests in
// "/".
TEST(MakeExecutableFolderCurrent, ExecutableFolderBecomesTheWorkingFolder) {
    const fs::path before = fs::current_path();
    fs::current_path("/");
    platform::MakeExecutableFolderCurrent();
    const fs::path now = fs::current_path();
    fs::current_path(before);
    EXPECT_EQ(now, fs::canonical("/proc/self/exe").parent_path());
}

class EndProgramTest : public ConsoleFixture {};

TEST_F(EndProgramTest, DiscardsTypedAheadKeysShowsThePromptAndWaitsForANewKey) {
    platform::SetForegroundColor(7);
    platform::WriteLastRow(std::string(100, '#'));
    for (const char* key : {"x", "y", "z"})
        platform::PushKey(key);  // typed ahead
    backend().Type("q");         // typed after the prompt showed
    platform::OpenFile(3, "/dev/null", platform::FileMode::Output);

    // The three keys pushed before the call must be discarded. Only the scripted "q" may end the
    // wait, which is why the script is empty afterwards.
    const auto status = testsupport::RunUntilProgramEnded(platform::EndProgram);

    ASSERT_EQ(status, 0);
    EXPECT_EQ(backend().ScriptLeft(), 0u);  // the script's key ended it, not a typed-ahead one
    EXPECT_EQ(platform::WaitingKeyCount(), 0);
    EXPECT_EQ(Row(40), "Press any key to continue");
    EXPECT_EQ(platform::TakeScreenSnapshot().At(40, 1).fg, 7);
    // Opening number 3 again without error 55 shows that EndProgram closed it.
    platform::OpenFile(3, "/dev/null", platform::FileMode::Output);  // closed by EndProgram
    EXPECT_EQ(platform::ErrorNumber, 0);
}

TEST_F(EndProgramTest, WithoutAKeyTheTestFailsInsteadOfHanging) {
    // With nothing scripted, the wait for a key throws instead of blocking the test run.
    EXPECT_THROW(platform::EndProgram(), testsupport::ScriptExhausted);
}

}  // namespace

// A folder of its own as the working folder (where the log lies), the scripted backend with the
// error trap on, the shared tables filled and the log switched on.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "cipher/shared_state.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "support/scripted_backend.h"
#include "support/temporary_folder.h"
#include "support/test_data.h"

namespace logtest {

namespace fs = std::filesystem;

inline constexpr const char* kLogName = "quandrellecypherexample.debug";

// Records as the log writes them: each line ends with CR LF.
inline std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

class LogFixture : public testsupport::ConsoleFixture {
  protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        cipher::FillSharedTables();
        cipher::ErrorMessage.clear();
        cipher::WarningMessage.clear();
        cipher::DebugMode = -1;
    }

    void TearDown() override {
        cipher::DebugMode = 0;
        ConsoleFixture::TearDown();
    }

    static std::string Log() { return testsupport::ReadFile(kLogName); }

  private:
    testsupport::WorkingFolder folder_;
};

// Every cell of the screen, byte and colour, and the cursor.
inline std::string ScreenCells() {
    const auto snapshot = platform::TakeScreenSnapshot();
    std::string cells;
    for (const auto& cell : snapshot.cells) {
        cells += static_cast<char>(cell.ch);
        cells += static_cast<char>(cell.fg);
    }
    return cells + std::to_string(snapshot.cursorRow) + "," + std::to_string(snapshot.cursorColumn);
}

}  // namespace logtest

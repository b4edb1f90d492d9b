/*
 * Checks that the platform calls for the window caption, the clipboard and tunes go to the
 * scripted backend. Caption and tune are recorded as given. The clipboard works both ways, with
 * CR/LF text kept byte for byte.
 */
#include "platform/devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_backend.h"

namespace {

using DevicesTest = testsupport::ConsoleFixture;

TEST_F(DevicesTest, CaptionClipboardAndTuneGoToTheBackend) {
    platform::SetWindowCaption("Quandrelle Cypher - Morvallen variation");
    EXPECT_EQ(backend().Titles(),
              std::vector<std::string>{"Quandrelle Cypher - Morvallen variation"});
    backend().SetClipboard("pasted\r\ntext");
    EXPECT_EQ(platform::ReadClipboard(), "pasted\r\ntext");
    platform::WriteClipboard("copied");
    EXPECT_EQ(backend().Clipboard(), "copied");
    platform::PlayTune("V25O2L8C");
    EXPECT_EQ(backend().Tunes(), std::vector<std::string>{"V25O2L8C"});
}

}  // namespace

#include "console/console_main.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cipher/shared_state.h"
#include "console/shared_constants.h"
#include "platform/devices.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/texts.h"
#include "support/scripted_backend.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

const char* const kTitle = "Quandrelle Cypher - Morvallen variation";
const char* const kSystemFont = "c:\\windows\\fonts\\lucon.ttf";
const char* const kLocalFont = "lucon.ttf";
const char* const kRealFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

using testsupport::ScreenRow;

// Takes a look at the screen when the run loop first asks for a key, and types one more key
// once the closing prompt waits, so that a key typed ahead can be told from the one that ends.
class StartUpBackend : public testsupport::ScriptedBackend {
  public:
    void KeysWanted() override {
        if (platform::InKeyWait()) {
            if (!promptSeen) {
                promptSeen = true;
                lastRowAtPrompt = ScreenRow(40);
                keysWaitingAtPrompt = platform::WaitingKeyCount();
                Type("z");
            }
        } else if (!loopSeen) {
            loopSeen = true;
            atLoop = platform::TakeScreenSnapshot();
            colourAtLoop = platform::ForegroundColor();
        }
        ScriptedBackend::KeysWanted();
    }

    bool loopSeen = false;
    platform::ScreenSnapshot atLoop;
    int colourAtLoop = -1;
    bool promptSeen = false;
    std::string lastRowAtPrompt;
    int keysWaitingAtPrompt = -1;
};

class ConsoleMainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallBackend(nullptr);
        platform::UseFont(platform::kBuiltinFont);
        auto backend = std::make_unique<StartUpBackend>();
        backend_ = backend.get();
        platform::InstallBackend(std::move(backend));
        platform::ResetKeyQueue();
        platform::CloseAllFiles();
    }

    void TearDown() override {
        platform::CloseAllFiles();
        platform::ResetKeyQueue();
        platform::SetGlobalErrorTrap(false);
        platform::ErrorNumber = 0;
        platform::InstallBackend(nullptr);
        platform::UseFont(platform::kBuiltinFont);
    }

    // ESC quits the stand-in run loop; the closing prompt then gets the key "z".
    std::optional<int> Run(const std::string& typedBeforeEsc = "") {
        backend_->SetBurstTyping(true);
        backend_->Type(typedBeforeEsc);
        backend_->Type("\x1b");
        return testsupport::RunUntilProgramEnded(console::ConsoleMain);
    }

    static void WriteText(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static void CopyRealFont(const std::string& name) { fs::copy_file(kRealFont, name); }

    StartUpBackend* backend_ = nullptr;

  private:
    testsupport::WorkingFolder folder_;
};

// Tests that need a real TrueType file: a skip in SetUp skips the test body too, which a skip
// inside a helper would not.
class ConsoleMainFontTest : public ConsoleMainTest {
  protected:
    void SetUp() override {
        ConsoleMainTest::SetUp();
        if (!fs::exists(kRealFont)) {
            GTEST_SKIP() << "no " << kRealFont << " (fonts-dejavu-core)";
        }
    }
};

struct BannerRow {
    int row;
    const char* text;
    int colour;  // of the row's text; -1 for a blank row
};

TEST_F(ConsoleMainTest, ShowsTitleAndBannerThenEndsAtEscAndAKey) {
    platform::ErrorNumber = 53;  // left from before; start-up begins afresh
    const auto status = Run("a");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);

    EXPECT_EQ(backend_->Titles(), std::vector<std::string>{kTitle});
    EXPECT_TRUE(backend_->FontsSelected().empty());
    EXPECT_EQ(platform::SelectedFont().handle, platform::kBuiltinFont);
    EXPECT_EQ(platform::ErrorNumber, 0);
    EXPECT_EQ(console::FontHandle, 0);
    EXPECT_TRUE(platform::GlobalErrorTrapOn());

    const BannerRow rows[] = {
        {2, "", -1},
        {3, "Proof of Concept Example Implementation", 14},
        {4, "", -1},
        {5, "The GUI is a simple Windows DOS-based textual interface.", 7},
        {6,
         "Although the program could be made to run on Apple OS and *Nix, only Win is available.",
         7},
        {7,
         "For a larger font and screen size, the true type font file "
         "c:\\windows\\fonts\\lucon.ttf",
         7},
        {8, "must be available, or install lucon.ttf in the executable directory.", 7},
        {9, "", -1},
        {10, "WARNING - This implementation of the cypher has NOT been thoroughly tested,", 7},
        {11, "so you might encrypt something that is not encrypted correctly and/or", 7},
        {12, "may not be decryptable. Therefore it is STRONGLY recommended that you", 7},
        {13, "NOT use this program to encrypt or decrypt \"important\" information, and ONLY", 7},
        {14, "use this program for testing, playing, edification, and educational purposes.", 7},
        {15, "", -1},
    };
    const platform::ScreenSnapshot screen = platform::TakeScreenSnapshot();
    EXPECT_EQ(ScreenRow(1), "Quandrelle Cypher  (Morvallen variation)");
    for (int column = 1; column <= 40; ++column) {
        EXPECT_EQ(screen.At(1, column).fg, column <= 19 ? 15 : 12) << "row 1 column " << column;
    }
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const std::string text = r.text;
        EXPECT_EQ(ScreenRow(r.row), text);
        for (int column = 1; column <= static_cast<int>(text.size()); ++column) {
            EXPECT_EQ(screen.At(r.row, column).fg, r.colour) << "column " << column;
        }
    }
    // The dialogue starts below the banner: two blank lines, then the mode prompt, whose answer
    // is typed in colour 3 with a visible cursor.
    EXPECT_EQ(ScreenRow(18), "Encrypt or Decrypt (E, D | ESC = Quit): A");
    for (int row = 16; row <= 39; ++row) {
        if (row != 18) {
            EXPECT_EQ(ScreenRow(row), "") << row;
        }
    }
    ASSERT_TRUE(backend_->loopSeen);
    EXPECT_EQ(backend_->atLoop.cursorRow, 18);
    EXPECT_EQ(backend_->atLoop.cursorColumn, 41);
    EXPECT_TRUE(backend_->atLoop.cursorVisible);
    EXPECT_EQ(backend_->colourAtLoop, 3);
    EXPECT_EQ(backend_->atLoop.columns, 100);
    EXPECT_EQ(backend_->atLoop.rows, 40);

    // "a" and ESC came together: ESC leaves the mode prompt whatever was typed, and no key typed
    // before the closing prompt ends the program.
    ASSERT_TRUE(backend_->promptSeen);
    EXPECT_EQ(backend_->lastRowAtPrompt, "Press any key to continue");
    EXPECT_EQ(backend_->keysWaitingAtPrompt, 0);
    EXPECT_EQ(backend_->ScriptLeft(), 0u);
    EXPECT_EQ(ScreenRow(40), "Press any key to continue");
    EXPECT_EQ(screen.At(40, 1).fg, 7);
}

TEST_F(ConsoleMainTest, KeysOtherThanEscDoNotLeaveTheModePrompt) {
    // One key at a time: had the loop left early, the closing prompt would take a key of this
    // script and leave the rest unread. An extended entry starts with 0, so scan code 27 is no ESC.
    backend_->Type("q\r");
    backend_->PressExtended(27);
    backend_->Idle(3);
    backend_->Type("\x1b");
    const auto status = testsupport::RunUntilProgramEnded(console::ConsoleMain);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(backend_->promptSeen);
    EXPECT_EQ(backend_->ScriptLeft(), 0u);
}

TEST_F(ConsoleMainTest, SetsTheSharedStateOfStartUp) {
    cipher::DebugMode = 5;
    cipher::ErrorMessage = "stale";
    ASSERT_TRUE(Run().has_value());
    EXPECT_EQ(cipher::DebugMode, 0);
    EXPECT_EQ(cipher::ErrorMessage, "");
    EXPECT_EQ(console::CarriageReturn, "\r");
    EXPECT_EQ(console::EscapeChar, "\x1b");
    EXPECT_EQ(console::BackspaceChar, "\b");
    EXPECT_EQ(console::CursorLeftChar, "\x1d");
    EXPECT_EQ(console::CursorRightChar, "\x1c");
    EXPECT_EQ(console::QuoteChar, "\"");
    EXPECT_EQ(console::SpaceChar, " ");
    EXPECT_EQ(cipher::BitValue[0], 1u);
    EXPECT_EQ(cipher::BitValue[30], 1073741824u);
    EXPECT_EQ(cipher::BitValue[31], 2147483648u);
    EXPECT_EQ(cipher::OperatorNames[7], "ROTATE RIGHT");
    EXPECT_EQ(cipher::OperandNames[2], "BOTH UNYBBLES");
    // The diagnostic log stays off, so start-up leaves no file behind.
    EXPECT_FALSE(fs::exists("quandrellecypherexample.debug"));
}

TEST_F(ConsoleMainFontTest, LoadsTheFontBesideTheExecutableWhenTheFirstPathIsMissing) {
    CopyRealFont(kLocalFont);
    ASSERT_TRUE(Run().has_value());
    ASSERT_EQ(backend_->FontsSelected().size(), 1u);
    const int handle = backend_->FontsSelected()[0];
    EXPECT_EQ(handle, console::FontHandle);
    EXPECT_GE(handle, 32);
    const platform::FontInfo font = platform::SelectedFont();
    EXPECT_EQ(font.handle, handle);
    EXPECT_EQ(font.path, kLocalFont);
    EXPECT_EQ(font.pixelHeight, 21);
    EXPECT_TRUE(font.monospace);
    EXPECT_EQ(platform::ErrorNumber, 0);
    // The banner is the same whatever the font.
    EXPECT_EQ(ScreenRow(3), "Proof of Concept Example Implementation");
}

TEST_F(ConsoleMainFontTest, TheFirstPathWinsWhenBothExist) {
    CopyRealFont(kSystemFont);
    WriteText(kLocalFont, "not a font either\n");
    ASSERT_TRUE(Run().has_value());
    ASSERT_EQ(backend_->FontsSelected().size(), 1u);
    EXPECT_EQ(platform::SelectedFont().path, kSystemFont);
    EXPECT_EQ(platform::ErrorNumber, 0);
}

TEST_F(ConsoleMainFontTest, AFirstPathThatIsNotAFontKeepsTheBuiltInFontAndLeaves258) {
    WriteText(kSystemFont, "this is a text file, not a font\n");
    CopyRealFont(kLocalFont);  // a good font that must not be tried
    ASSERT_TRUE(Run().has_value());
    EXPECT_TRUE(backend_->FontsSelected().empty());
    EXPECT_EQ(platform::SelectedFont().handle, platform::kBuiltinFont);
    EXPECT_EQ(console::FontHandle, -1);
    EXPECT_EQ(platform::ErrorNumber, 258);
    // Start-up went on silently: banner in place, nothing about the font on the screen.
    EXPECT_EQ(ScreenRow(1), "Quandrelle Cypher  (Morvallen variation)");
    EXPECT_EQ(ScreenRow(16), "");
}

TEST_F(ConsoleMainFontTest, AFolderNamedLikeTheFontIsNoFont) {
    fs::create_directory(kSystemFont);
    CopyRealFont(kLocalFont);
    ASSERT_TRUE(Run().has_value());
    EXPECT_EQ(platform::SelectedFont().path, kLocalFont);
    EXPECT_EQ(platform::ErrorNumber, 0);
}

}  // namespace

// Whole dialogues through the scripted backend: keys in, the screen's rows and the files out.
// The screen is made tall so that a whole dialogue stays readable without scrolling.
#include "console/run_loop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cipher/shared_state.h"
#include "console/dialogue_state.h"
#include "console/shared_constants.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/texts.h"
#include "support/scripted_backend.h"
#include "support/temporary_folder.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Ctrl+V pastes the backend's clipboard into the field being edited.
const std::string kEnter = "\r", kEsc = "\x1b", kPaste = "\x16";
// An extended key, a zero byte then 72, which Run presses as one key; at a prompt it recalls the
// answer last given there.
const std::string kUp = std::string(1, '\0') + static_cast<char>(72);
constexpr int kRows = 1000;

const std::string kKey = "THE QUICK BROWN FOX JUMPS";  // 25 characters, no warning
// The tests show one progress mark per key character: 25 for kKey, five for SHORT, none for a
// blank or too-long key.
const std::string kStars(25, '*');

// The rows each step prints, as the user reads them (trailing blanks dropped).
using Rows = std::vector<std::string>;

// Screen rows are compared with trailing blanks dropped, so expected rows are trimmed the same
// way; an empty answer leaves the prompt without its final blank.
std::string Trimmed(const std::string& text) {
    return platform::TrimRight(text);
}
// The answer appears as the dialogue echoes it: typed letters upper-cased (ModeRows("X") for a
// typed x), pasted text as pasted.
Rows ModeRows(const std::string& answer) {
    return {"", "", Trimmed("Encrypt or Decrypt (E, D | ESC = Quit): " + answer)};
}
Rows KeyRows(const std::string& answer) {
    return {"", "     (non-blank, nominally 20 to 50 characters, SPACE and A-Z --",
            "          all other characters will be ignored)", Trimmed("Cypher Key: " + answer)};
}
Rows DataRows(const std::string& answer) {
    return {"",
            "     (encrypted files default extension = '.quandrelle' and decrypted files = "
            "'.decrypted'",
            Trimmed("Data file to encrypt or decrypt: " + answer)};
}
Rows OutRows(const std::string& answer) {
    return {"", Trimmed("Output filename: " + answer)};
}
Rows OverwriteRows(const std::string& answer) {
    return {"", Trimmed("Output file exists, do you want to overwrite? " + answer)};
}
// One processing step framed by blank rows; tests that leave the backend clock alone expect a time
// of 0.
Rows RunRows(const std::string& action, const std::string& marks, const std::string& done) {
    return {
        "", action + " file..." + marks, "", "File " + done + ".", "Processing time in seconds = 0",
        ""};
}
Rows EncryptRows(const std::string& marks = kStars) {
    return RunRows("Encrypting", marks, "Encrypted");
}
Rows DecryptRows(const std::string& marks = kStars) {
    return RunRows("Decrypting", marks, "Decrypted");
}

Rows Join(std::initializer_list<Rows> parts) {
    Rows all;
    for (const Rows& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Moves the clock at two moments of the processing step: once the action line is printed
// (before the start time is read), and at the first progress mark (before the end time).
class ClockedBackend : public testsupport::ScriptedBackend {
  public:
    // Reads the row the cursor is on after each change; stage only moves forward, so atStart fires
    // once on the first row ending in " file..." and atEnd once on the first later row holding a
    // '*'.
    void ScreenChanged() override {
        ScriptedBackend::ScreenChanged();
        // Tests that set neither callback skip the row check.
        if (!atStart && !atEnd)
            return;
        const std::string row = platform::RowText(platform::CursorRow());
        if (stage == 0 && Trimmed(row).ends_with(" file...")) {
            stage = 1;
            atStart();
        } else if (stage == 1 && row.find('*') != std::string::npos) {
            stage = 2;
            atEnd();
        }
    }
    std::function<void()> atStart, atEnd;
    int stage = 0;
};

class RunLoopTest : public ::testing::Test {
  protected:
    // The dialogue works on process-wide state, so each test installs a fresh backend and a
    // 100-column screen of kRows rows, and empties the messages, key queue and dialogue before
    // anything is typed.
    void SetUp() override {
        platform::InstallBackend(nullptr);
        auto backend = std::make_unique<ClockedBackend>();
        // The raw pointer is taken before ownership moves to the platform and is used only while
        // this backend is installed, which TearDown ends.
        backend_ = backend.get();
        platform::InstallBackend(std::move(backend));
        backend_->SetIdlePollLimit(5);
        platform::ResetKeyQueue();
        platform::CloseAllFiles();
        platform::OpenTextScreen(100, kRows);
        platform::SetForegroundColor(7);
        platform::SetGlobalErrorTrap(true);
        platform::ErrorNumber = 0;
        console::SetOneCharacterConstants();
        cipher::FillSharedTables();
        cipher::ErrorMessage.clear();
        cipher::WarningMessage.clear();
        console::ResetDialogue();
    }
    void TearDown() override {
        platform::CloseAllFiles();
        platform::ResetKeyQueue();
        platform::SetGlobalErrorTrap(false);
        platform::InstallBackend(nullptr);
    }

    ClockedBackend& backend() { return *backend_; }

    // Types the script (a text entry is typed byte by byte, an entry starting with a zero byte
    // is one extended key), then ESC at the mode prompt, and runs the dialogue until it returns.
    void Run(const std::vector<std::string>& script) {
        // An entry starting with a zero byte is pressed whole so its two bytes stay one key; kUp
        // is the only such entry in these scripts.
        for (const auto& entry : script) {
            if (!entry.empty() && entry[0] == '\0')
                backend_->Press(entry);
            else
                backend_->Type(entry);
        }
        // This closing ESC answers the last mode prompt, which is why Expect appends ModeRows("").
        backend_->Type(kEsc);
        ASSERT_NO_THROW(console::RunLoop());
        // Keys left over mean RunLoop returned before reading them.
        EXPECT_EQ(backend_->ScriptLeft(), 0u) << "the dialogue returned before the script ended";
    }

    // The screen from row 1 to the last row that holds anything.
    static Rows Screen() {
        Rows rows;
        for (int row = 1; row <= kRows; ++row)
            rows.push_back(Trimmed(platform::RowText(row)));
        // Dropping trailing empty rows makes the comparison end at the last printed row, ignoring
        // the unused rest of the tall screen.
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        return rows;
    }
    // The screen ends with the mode prompt that ESC answered.
    static Rows Expect(std::initializer_list<Rows> parts) {
        Rows all = Join(parts);
        Rows last = ModeRows("");
        all.insert(all.end(), last.begin(), last.end());
        return all;
    }
    // Refused answers each play one tune, as ModeAnswers counts.
    int Tones() const { return static_cast<int>(backend_->Tunes().size()); }

  private:
    testsupport::WorkingFolder folder_;
    ClockedBackend* backend_ = nullptr;
};

TEST_F(RunLoopTest, EncryptsAndDecryptsBackWithRecall) {
    const std::string data = testsupport::RandomBytes(5000, 7);
    WriteFile("data.txt", data);
    // The key is typed in lower case and echoed as kKey; when decrypting, kUp recalls it, "data"
    // is accepted because data.quandrelle exists, and the bare Enters accept the offered output
    // names.
    Run({"e", kEnter, "the quick brown fox jumps", kEnter, "data.txt", kEnter, kEnter,  //
         "d", kEnter, kUp, kEnter, "data", kEnter, kEnter});
    EXPECT_EQ(Screen(), Expect({ModeRows("E"), KeyRows(kKey), DataRows("data.txt"),
                                OutRows("data.quandrelle"), EncryptRows(),  //
                                ModeRows("D"), KeyRows(kKey), DataRows("data"),
                                OutRows("data.decrypted"), DecryptRows()}));
    const std::string encrypted = ReadFile("data.quandrelle");
    // Encryption keeps the size, 5000 bytes in and out, and decrypting with the same key restores
    // every byte.
    EXPECT_EQ(encrypted.size(), data.size());
    EXPECT_NE(encrypted, data);
    EXPECT_EQ(ReadFile("data.decrypted"), data);
    EXPECT_EQ(Tones(), 0);
}

TEST_F(RunLoopTest, PromptsAnswersAndResultsHaveTheirColours) {
    WriteFile("data.txt", "some data");
    Run({"e", kEnter, kKey, kEnter, "data.txt", kEnter, kEnter});
    const auto screen = platform::TakeScreenSnapshot();
    // The mode prompt is 40 characters, so its answer sits at column 41 in colour 3, as every
    // answer does. The mode letters are 9, ESC is 8 and the hint rows 6. The first progress mark,
    // at column 19 after "Encrypting file...", is 12.
    struct {
        int row, column, colour;
    } const cells[] = {
        {3, 1, 7},  {3, 21, 9},   {3, 26, 7},  {3, 28, 8}, {3, 38, 7}, {3, 41, 3},  // mode
        {5, 6, 6},  {6, 11, 6},   {7, 1, 7},   {7, 13, 3},                          // key
        {9, 6, 6},  {10, 1, 7},   {10, 34, 3},                                      // data file
        {12, 1, 7}, {12, 18, 3},                                                    // output
        {14, 1, 7}, {14, 19, 12}, {16, 1, 7},  {17, 1, 7},                          // results
    };
    for (const auto& c : cells) {
        EXPECT_EQ(screen.At(c.row, c.column).fg, c.colour) << c.row << "," << c.column;
    }
}

TEST_F(RunLoopTest, ModeAnswers) {
    WriteFile("d.txt", "x");
    // Refused: X, an empty answer, a pasted lower-case e. Accepted: Dx, and D after blanks.
    backend().SetClipboard("e");
    // The pasted e stays lower case and is refused. Dx shows that letters after the first are
    // ignored, and "  d" that leading blanks are. ESC at the key prompt returns to the mode
    // prompt.
    Run({"x", kEnter, kEnter, kPaste, kEnter, "dx", kEnter, kEsc, "  d", kEnter, kEsc});
    EXPECT_EQ(Screen(), Expect({ModeRows("X"), ModeRows(""), ModeRows("e"), ModeRows("DX"),
                                KeyRows(""), ModeRows("  D"), KeyRows("")}));
    // One tune per refused answer: X, the empty answer and the pasted e.
    EXPECT_EQ(Tones(), 3);
    EXPECT_EQ(backend().Tunes().front(), "V25O2L8C");
}

// The letter typed before ESC chooses no mode: the screen holds only that prompt, and no key
// prompt follows.
TEST_F(RunLoopTest, EscAtTheModePromptEndsEvenAfterALetter) {
    backend().Type("e");
    Run({});
    EXPECT_EQ(Screen(), ModeRows("E"));
}

TEST_F(RunLoopTest, KeyPrompt) {
    WriteFile("d.txt", "x");
    // An empty key asks again and is not recalled; a pasted key keeps its case; the key passes
    // to the engine untrimmed.
    backend().SetClipboard("Pasted Key Of Twenty Chars");
    // The empty key reprints the key prompt and is not what kUp later recalls; kUp brings back the
    // pasted key in its mixed case.
    Run({"e", kEnter, kEnter, kPaste, kEnter, kEsc,  //
         "e", kEnter, kUp, kEsc});
    EXPECT_EQ(Screen(), Expect({ModeRows("E"), KeyRows(""), KeyRows("Pasted Key Of Twenty Chars"),
                                DataRows(""),  //
                                ModeRows("E"), KeyRows("Pasted Key Of Twenty Chars")}));
}

TEST_F(RunLoopTest, KeysWithMessagesOnTheNextCycle) {
    WriteFile("d.txt", "some data");
    const std::string longKey(101, 'K');
    backend().SetClipboard(longKey);
    Run({// A blank key, a short one, and one too long to type (pasted whole).
         "e", kEnter, "   ",   kEnter, "d.txt", kEnter, kEnter,               //
         "e", kEnter, "SHORT", kEnter, "d.txt", kEnter, kEnter, "y", kEnter,  //
         "e", kEnter, kPaste,  "y",    "d.txt", kEnter, kEnter, "y", kEnter});
    // Each message appears at the start of the next cycle, just before its mode prompt.
    EXPECT_EQ(Screen(),
              Expect({ModeRows("E"),
                      KeyRows(""),
                      DataRows("d.txt"),
                      OutRows("d.quandrelle"),
                      EncryptRows(""),                      //
                      {"", "Error: Cypher Key is blank."},  //
                      ModeRows("E"),
                      KeyRows("SHORT"),
                      DataRows("d.txt"),  //
                      OutRows("d.quandrelle"),
                      OverwriteRows("Y"),
                      EncryptRows("*****"),  //
                      {"", "-- WARNING: Cypher Key SHOULD be at least 20 characters in length, but",
                       "   processing using requested key."},  //
                      ModeRows("E"),
                      KeyRows(""),
                      DataRows("d.txt"),
                      OutRows("d.quandrelle"),
                      OverwriteRows("Y"),
                      EncryptRows(""),
                      {"", "Error: Cypher Key is too long. (arbitrary maximum for this program",
                       "   implementation is 100 characters)"}}));
    // The blank key left the tested file empty; the short key wrote it.
    EXPECT_EQ(ReadFile("d.quandrelle").size(), 9u);
    // The error is light red, the warning light grey.
    const auto screen = platform::TakeScreenSnapshot();
    // Row 20 is the error: the first cycle fills rows 1 to 18 and the message adds blank row 19.
    // Row 42 is the warning's first line, after the second cycle's rows 21 to 40 and blank row 41.
    EXPECT_EQ(screen.At(20, 1).fg, 12);
    EXPECT_EQ(screen.At(42, 1).fg, 7);
}

// A blank key still creates the output file but writes no bytes to it.
TEST_F(RunLoopTest, ABlankKeyLeavesTheNewFileEmpty) {
    WriteFile("d.txt", "some data");
    Run({"e", kEnter, " ", kEnter, "d.txt", kEnter, kEnter});
    ASSERT_TRUE(fs::exists("d.quandrelle"));
    EXPECT_EQ(fs::file_size("d.quandrelle"), 0u);
}

TEST_F(RunLoopTest, DataFileRetries) {
    WriteFile("report.quandrelle", "enc");
    WriteFile("other.decrypted", "dec");
    fs::create_directory("folder");
    Run({// Decrypting, report is found as report.quandrelle and recalled so.
         "d", kEnter, kKey, kEnter, "report", kEnter, kEsc,  //
         "d", kEnter, kKey, kEnter, kUp, kEsc,
         // Encrypting, report is not looked for with the encrypted extension.
         "e", kEnter, kKey, kEnter, "report", kEnter, kEsc,
         // The decrypted extension is tried in either mode; a folder is no data file.
         "e", kEnter, kKey, kEnter, "other", kEnter, kEsc,  //
         "d", kEnter, kKey, kEnter, "folder", kEnter, kEsc});
    // A missing file prints its message with no blank row before it and asks again with an empty
    // field; kUp recalls the name as found, report.quandrelle, not as typed.
    EXPECT_EQ(Screen(), Expect({ModeRows("D"),
                                KeyRows(kKey),
                                DataRows("report"),
                                OutRows("report.decrypted"),
                                ModeRows("D"),
                                KeyRows(kKey),
                                DataRows("report.quandrelle"),  //
                                ModeRows("E"),
                                KeyRows(kKey),
                                DataRows("report"),
                                {"File does not exist: report"},
                                DataRows(""),  //
                                ModeRows("E"),
                                KeyRows(kKey),
                                DataRows("other"),
                                OutRows("other.quandrelle"),  //
                                ModeRows("D"),
                                KeyRows(kKey),
                                DataRows("folder"),
                                {"File does not exist: folder"},
                                DataRows("")}));
}

TEST_F(RunLoopTest, AnEmptyDataFileNameTriesTheExtensionsAlone) {
    WriteFile(".decrypted", "hidden");
    // The empty answer is accepted because .decrypted exists, and the offered name is the other
    // extension alone.
    Run({"d", kEnter, kKey, kEnter, kEnter, kEsc});
    EXPECT_EQ(Screen(),
              Expect({ModeRows("D"), KeyRows(kKey), DataRows(""), OutRows(".quandrelle")}));
}

struct DefaultNameCase {
    const char* mode;
    const char* dataFile;
    const char* offered;
};

class DefaultNames : public RunLoopTest, public ::testing::WithParamInterface<DefaultNameCase> {};

TEST_P(DefaultNames, FollowTheLastDot) {
    const DefaultNameCase& c = GetParam();
    // Makes the data file's folder first so WriteFile can create names like my.folder/report; with
    // no folder part it makes ".", which already exists.
    fs::create_directories(fs::path(c.dataFile).parent_path().empty()
                               ? fs::path(".")
                               : fs::path(c.dataFile).parent_path());
    WriteFile(c.dataFile, "x");
    Run({c.mode, kEnter, kKey, kEnter, c.dataFile, kEnter, kEsc});
    // From the end, the screen holds the mode prompt, two blank rows and the output prompt, so
    // size() - 4 is the output prompt.
    EXPECT_EQ(Screen().at(Screen().size() - 4), std::string("Output filename: ") + c.offered);
}

// The offered name replaces everything from the last dot, even one in a folder name, with the
// other extension. A .quandrelle name in any case becomes .decrypted, any other name becomes
// .quandrelle, and a name with no dot gets .quandrelle appended.
INSTANTIATE_TEST_SUITE_P(
    Names, DefaultNames,
    ::testing::Values(DefaultNameCase{"e", "report.txt", "report.quandrelle"},
                      DefaultNameCase{"e", "report", "report.quandrelle"},
                      DefaultNameCase{"e", "report.quandrelle", "report.decrypted"},
                      DefaultNameCase{"d", "report.QUANDRELLE", "report.decrypted"},
                      DefaultNameCase{"e", "report.QuAnDrElLe", "report.decrypted"},
                      DefaultNameCase{"d", "report.decrypted", "report.quandrelle"},
                      DefaultNameCase{"e", "archive.tar.gz", "archive.tar.quandrelle"},
                      DefaultNameCase{"e", "my.folder/report", "my.quandrelle"},
                      DefaultNameCase{"d", "C:\\my.folder\\report", "C:\\my.quandrelle"}));

TEST_F(RunLoopTest, ALongDefaultNameIsOfferedCutToTheField) {
    // The name is 89 characters; the offered 85 n's plus .quandrelle is cut to the field's 81
    // cells, leaving 81 n's.
    const std::string name = std::string(85, 'n') + ".txt";
    WriteFile(name, "x");
    backend().SetClipboard(name);  // longer than the data-file field: pasted whole
    Run({"e", kEnter, kKey, kEnter, kPaste, "y", kEnter});
    // The field from column 18 holds 81; the cut name does not exist, so it is created.
    const std::string offered = std::string(81, 'n');
    EXPECT_EQ(Screen(), Expect({ModeRows("E"), KeyRows(kKey), DataRows(""), OutRows(offered),
                                EncryptRows()}));
    EXPECT_EQ(ReadFile(offered).size(), 1u);
}

TEST_F(RunLoopTest, OverwriteQuestion) {
    WriteFile("d.txt", "data");
    WriteFile("d.quandrelle", "old");
    Run({"e",    kEnter,  kKey,   kEnter, "d.txt", kEnter,  //
         kEnter, "n",     kEnter,                           // N: asked again
         kEnter, kEnter,                                    // empty: asked again
         kEnter, "maybe", kEnter,                           // anything else: asked again
         kEnter, "  yes", kEnter,                           // Yes, after blanks
         "e",    kEnter,  kKey,   kEnter, "d.txt", kEnter, kEnter, "x", kEsc});  // ESC abandons
    // Typed answers are echoed upper-cased (N, MAYBE, "  YES"); of these, only the yes after
    // blanks is accepted, and each other answer returns to the output prompt first.
    EXPECT_EQ(Screen(),
              Expect({ModeRows("E"), KeyRows(kKey), DataRows("d.txt"), OutRows("d.quandrelle"),
                      OverwriteRows("N"), OutRows("d.quandrelle"), OverwriteRows(""),
                      OutRows("d.quandrelle"), OverwriteRows("MAYBE"), OutRows("d.quandrelle"),
                      OverwriteRows("  YES"), EncryptRows(),  //
                      ModeRows("E"), KeyRows(kKey), DataRows("d.txt"), OutRows("d.quandrelle"),
                      OverwriteRows("X")}));
    // The file now holds the 4 bytes of d.txt encrypted rather than old: the first request wrote
    // it, and the request left at the question did not touch it.
    EXPECT_EQ(ReadFile("d.quandrelle").size(), 4u);
    EXPECT_NE(ReadFile("d.quandrelle"), "data");
}

TEST_F(RunLoopTest, TheRejectedNameIsRecalledAfterEscAtTheQuestion) {
    WriteFile("d.txt", "data");
    WriteFile("taken.bin", "old");
    // Twelve backspaces erase the offered d.quandrelle, which is twelve characters, before the
    // other name is typed.
    Run({"e", kEnter, kKey, kEnter, "d.txt", kEnter, "\b\b\b\b\b\b\b\b\b\b\b\b", "taken.bin",
         kEnter, kEsc,  //
         "e", kEnter, kKey, kEnter, "d.txt", kEnter, kUp, kEsc});
    const Rows screen = Screen();
    // kUp at the output prompt recalls taken.bin though its question was left with ESC, and the
    // file keeps its old content.
    EXPECT_EQ(screen.at(screen.size() - 4), "Output filename: taken.bin");
    EXPECT_EQ(ReadFile("taken.bin"), "old");
}

TEST_F(RunLoopTest, ANewFileThatCannotBeCreatedIsAskedForAgain) {
    WriteFile("d.txt", "data");
    const std::string clear(20, '\b');
    Run({"e", kEnter, kKey, kEnter, "d.txt", kEnter, clear, "missing/out.bin", kEnter, kEsc});
    // The failed creation prints the platform error after a blank row, then offers the default
    // name again.
    EXPECT_EQ(Screen(), Expect({ModeRows("E"),
                                KeyRows(kKey),
                                DataRows("d.txt"),
                                OutRows("missing/out.bin"),
                                {"", "Err #76: Path not found (Path is not accessable.)"},
                                OutRows("d.quandrelle")}));
    EXPECT_FALSE(fs::exists("d.quandrelle"));
}

TEST_F(RunLoopTest, TheDataFileItselfCanBeTheOutput) {
    const std::string data = testsupport::RandomBytes(3000, 11);
    WriteFile("d.bin", data);
    const std::string clear(20, '\b');
    Run({"e", kEnter, kKey, kEnter, "d.bin", kEnter, clear, "d.bin", kEnter, "y", kEnter,  //
         "d", kEnter, kKey, kEnter, "d.bin", kEnter, clear, "d.bin", kEnter, "y", kEnter});
    // Encrypting d.bin onto itself and then decrypting it onto itself gives back the original 3000
    // bytes.
    EXPECT_EQ(ReadFile("d.bin"), data);
    EXPECT_FALSE(fs::exists("d.quandrelle"));
}

TEST_F(RunLoopTest, EscAtALaterPromptAbandonsTheRequest) {
    WriteFile("d.txt", "data");
    WriteFile("d.quandrelle", "old");
    Run({"e", kEnter, kEsc,                                                  // key
         "e", kEnter, kKey, kEnter, kEsc,                                    // data file
         "e", kEnter, kKey, kEnter, "d.txt", kEnter, kEsc,                   // output file
         "e", kEnter, kKey, kEnter, "d.txt", kEnter, kEnter, kEsc});         // overwrite
    // ESC at each later prompt goes straight back to the mode prompt with no message, and the
    // existing output keeps its content.
    EXPECT_EQ(Screen(), Expect({ModeRows("E"), KeyRows(""),                  //
                                ModeRows("E"), KeyRows(kKey), DataRows(""),  //
                                ModeRows("E"), KeyRows(kKey), DataRows("d.txt"),
                                OutRows("d.quandrelle"),  //
                                ModeRows("E"), KeyRows(kKey), DataRows("d.txt"),
                                OutRows("d.quandrelle"), OverwriteRows("")}));
    EXPECT_EQ(ReadFile("d.quandrelle"), "old");
}

TEST_F(RunLoopTest, AMessageIsShownOnceEvenWhenTheNextRequestIsAbandoned) {
    WriteFile("d.txt", "data");
    Run({"e", kEnter, "SHORT", kEnter, "d.txt", kEnter, kEnter,  //
         "e", kEnter, kEsc});
    const Rows screen = Screen();
    int warnings = 0;
    // The short key's warning prints before the second mode prompt and must not print again after
    // ESC at the key prompt.
    for (const auto& row : screen)
        warnings += row.starts_with("-- WARNING");
    EXPECT_EQ(warnings, 1);
}

TEST_F(RunLoopTest, TheTimeAcrossMidnightGetsADayAdded) {
    WriteFile("d.txt", std::string(100, 'd'));
    // The clock is set just before midnight at the start and just after at the end, so the raw
    // difference would be about -86399.7 s; adding a day of 86400 s gives 0.2 + 86400 - 86399.9 =
    // 0.3 s, which the bounds bracket.
    backend().atStart = [&] { backend().SetLocalTime(2026, 3, 1, 23, 59, 59.9); };
    backend().atEnd = [&] { backend().SetLocalTime(2026, 3, 2, 0, 0, 0.2); };
    Run({"e", kEnter, kKey, kEnter, "d.txt", kEnter, kEnter});
    const Rows screen = Screen();
    const std::string line = screen.at(screen.size() - 5);
    ASSERT_TRUE(line.starts_with("Processing time in seconds = ")) << line;
    // 29 is the length of "Processing time in seconds = ".
    const double seconds = std::stod(line.substr(29));
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 0.45);
}

TEST_F(RunLoopTest, OneTimerStepJustAfterMidnightShowsTheExponentForm) {
    WriteFile("d.txt", std::string(100, 'd'));
    // Ticks 1 and 2 of the day, 1/18.2 s apart.
    backend().atStart = [&] { backend().SetLocalTime(2026, 3, 2, 0, 0, 0.06); };
    backend().atEnd = [&] { backend().SetLocalTime(2026, 3, 2, 0, 0, 0.12); };
    Run({"e", kEnter, kKey, kEnter, "d.txt", kEnter, kEnter});
    const Rows screen = Screen();
    // 1/18.2 s is about 0.0549, and the time is printed in exponent form with D before the
    // exponent.
    EXPECT_EQ(screen.at(screen.size() - 5), "Processing time in seconds = 5.494505539536476D-02");
}

TEST_F(RunLoopTest, TheKeyIsWrittenNowhereButTheScreen) {
    WriteFile("d.txt", "data");
    backend().SetClipboard("unchanged");
    Run({"e", kEnter, kKey, kEnter, "d.txt", kEnter, kEnter});
    EXPECT_EQ(backend().Clipboard(), "unchanged");
    // Each file in the current folder is read, and none may contain the key text.
    for (const auto& entry : fs::directory_iterator(".")) {
        EXPECT_EQ(ReadFile(entry.path()).find(kKey), std::string::npos) << entry.path();
    }
}

}  // namespace

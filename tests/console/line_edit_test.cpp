/*
 * Tests LineEdit, a one-row text field editor, by queueing scripted keys in a ScriptedBackend on a
 * 100 by 40 text screen and then running the editor on row 5. Each test checks the returned text,
 * the terminator written back into the passed string, the cursor position, what stays in the row
 * and in which colour, and how many alert tones sounded. The cases use flag 1 for forced
 * uppercase, 2 for a hint, 4 for masking and 8 for stopping when full. The backend records a
 * screen snapshot each time the editor waits for keys, so the tests can inspect the screen
 * mid-edit.
 */
#include "console/line_edit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "console/shared_constants.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/texts.h"
#include "support/scripted_backend.h"

namespace {

using console::LineEdit;

// The tune text the backend records for the editor's alert tone; Tones counts the recorded tunes
// equal to it.
const std::string kAlert = "V25O2L8C";

// A zero byte followed by the scan code, the two-byte form the key reader reports for extended
// keys.
std::string Ext(int scan) {
    return std::string(1, '\0') + static_cast<char>(scan);
}
// The control code of an uppercase letter: 'C' gives 3 and 'V' gives 22.
std::string Ctl(char letter) {
    return std::string(1, static_cast<char>(letter - 'A' + 1));
}
// Scan codes as named in the key reader's table: 72 ArrowUp, 80 ArrowDown, 75 ArrowLeft, 77
// ArrowRight, 71 Home, 79 End, 83 Delete and 59 F1.
const std::string kUp = Ext(72), kDown = Ext(80), kLeft = Ext(75), kRight = Ext(77),
                  kHome = Ext(71), kEnd = Ext(79), kDelete = Ext(83), kF1 = Ext(59);
const std::string kEnter = "\r", kEsc = "\x1b", kBackspace = "\b", kTab = "\t";
const std::string kCopy = Ctl('C'), kPaste = Ctl('V'), kCut = Ctl('X'), kUndo = Ctl('Z');
// The default terminator set of carriage return and escape, so that either Enter or Esc ends the
// edit.
const std::string kRunLoopSet = "\r\x1b";
constexpr int kRow = 5;
constexpr int kAnswerColour = 3;

// The screen as it stood each time the editor found the queue empty: before each key, and while
// the paste question waits.
class WatchingBackend : public testsupport::ScriptedBackend {
  public:
    // The snapshot is taken before delegating, so seen[0] is the screen as drawn before the first
    // key is handed over.
    void KeysWanted() override {
        seen.push_back(platform::TakeScreenSnapshot());
        ScriptedBackend::KeysWanted();
    }
    std::vector<platform::ScreenSnapshot> seen;
};

// Script entries: a text not starting with a zero byte is typed one byte at a time.
using Script = std::vector<std::string>;

class LineEditTest : public ::testing::Test {
  protected:
    // Installing nullptr first drops any backend left from before; the raw pointer stays usable
    // only while the watching backend remains installed.
    void SetUp() override {
        platform::InstallBackend(nullptr);
        auto backend = std::make_unique<WatchingBackend>();
        backend_ = backend.get();
        platform::InstallBackend(std::move(backend));
        platform::ResetKeyQueue();
        platform::OpenTextScreen(100, 40);
        console::SetOneCharacterConstants();
        backend_->SetIdlePollLimit(5);
    }
    void TearDown() override {
        platform::ResetKeyQueue();
        platform::InstallBackend(nullptr);
    }

    WatchingBackend& backend() { return *backend_; }

    // An entry starting with a zero byte is pressed as one extended key, an empty entry queues one
    // idle poll with no key, and any other text is typed one byte at a time.
    void Feed(const Script& script) {
        for (const auto& entry : script) {
            if (!entry.empty() && entry[0] == '\0')
                backend_->Press(entry);
            else if (entry.empty())
                backend_->Idle();
            else
                backend_->Type(entry);
        }
    }

    // Starts the field at `column` of row kRow, in the answer colour, and runs the editor.
    std::string Edit(int column, const Script& script, const std::string& start = "",
                     const std::string& recall = "", std::int16_t flags = 0,
                     std::int16_t maxLength = 0, const std::string& set = kRunLoopSet) {
        // The whole script is queued before the editor runs, because LineEdit reads keys until a
        // terminator, and the script must not run dry first.
        Feed(script);
        platform::SetCursorPosition(kRow, column);
        platform::SetForegroundColor(kAnswerColour);
        // terminator is passed in as the set and holds the ending key afterwards, such as "\r",
        // "F1" or "MAX".
        terminator = set;
        return LineEdit(start, recall, terminator, flags, maxLength);
    }

    // The row from `column` on, without trailing blanks.
    static std::string Field(int column, int row = kRow) {
        // Columns are 1-based, so Field(41) starts at column 41.
        return platform::TrimRight(platform::MidPart(platform::RowText(row), column));
    }
    int Tones() const {
        // Each recorded tune counts only if it equals kAlert exactly.
        int n = 0;
        for (const auto& tune : backend_->Tunes())
            n += tune == kAlert;
        return n;
    }

    std::string terminator;

  private:
    WatchingBackend* backend_ = nullptr;
};

// The start and recall texts are cut to 99 minus column characters, but typing accepts one more,
// 100 minus column. At column 89, a start text is cut to 10 characters while typing reaches 11.
struct EditCase {
    const char* name;
    int column;
    Script keys;
    std::string start, recall;
    std::int16_t flags = 0, maxLength = 0;
    std::string clipboard;
    std::string text;        // the result
    std::string terminator;  // what TerminatorSet returns
    int cursorColumn;        // where the cursor stands afterwards
    std::string field;       // the row from the field's column, trailing blanks dropped
    // The expected number of alert tones, one for each refused key and one for each large-paste
    // question.
    int tones = 0;
    // The terminator set passed to the editor; an empty set behaves like a carriage return alone.
    std::string set = kRunLoopSet;
};

// Lets googletest print a failing parameter by its case name instead of dumping the struct's
// bytes.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

// Sixty characters typed from column 41: typing takes 100 - 41 = 59, and the sixtieth is refused
// with one tone, leaving the cursor in column 100.
const std::string k60 = std::string(60, 'w');

// A paste longer than the room left asks a question, which costs one tone. "y" returns the whole
// clipboard, control characters included, ends with the set's first character and erases the
// field. "n" pastes only what fits the width. With flag 8 and a max length, reaching that length
// ends the edit with "MAX", and a paste is cut to fit without a question. A max length also caps
// the width, so with 5 typing still takes 6.
const EditCase kCases[] = {
    {"typing", 41, {"abc", kEnter}, "", "", 0, 0, "", "abc", kEnter, 44, "abc"},
    {"force upper on typed letters only",
     41,
     {"aZ1\xe9", kEnter},
     "",
     "",
     1,
     0,
     "",
     "AZ1\xe9",
     kEnter,
     45,
     "AZ1\xe9"},
    {"force upper leaves a paste alone",
     41,
     {kPaste, kEnter},
     "",
     "",
     1,
     0,
     "ef",
     "ef",
     kEnter,
     43,
     "ef"},
    {"code 127 is typed, tab does nothing",
     41,
     {"a", kTab, "\x7f", kEnter},
     "",
     "",
     0,
     0,
     "",
     "a\x7f",
     kEnter,
     43,
     "a\x7f"},
    {"escape returns the text as edited", 41, {"ab", kEsc}, "", "", 0, 0, "", "ab", kEsc, 43, "ab"},
    {"typing takes one more than the width",
     41,
     {k60, kEnter},
     "",
     "",
     0,
     0,
     "",
     k60.substr(0, 59),
     kEnter,
     100,
     k60.substr(0, 59),
     1},
    {"start text cut to the field",
     89,
     {kEnter},
     "0123456789ABC",
     "",
     0,
     0,
     "",
     "0123456789",
     kEnter,
     99,
     "0123456789"},
    {"arrow up recalls, arrow down restores",
     41,
     {kUp, kDown, kEnter},
     "start",
     "recall",
     0,
     0,
     "",
     "start",
     kEnter,
     46,
     "start"},
    {"recall cut to the field",
     89,
     {"x", kUp, kEnter},
     "",
     "0123456789ABC",
     0,
     0,
     "",
     "0123456789",
     kEnter,
     99,
     "0123456789"},
    {"recall blanks a longer text",
     41,
     {"abcdefgh", kUp, kEnter},
     "",
     "xy",
     0,
     0,
     "",
     "xy",
     kEnter,
     43,
     "xy"},
    {"left and insert",
     41,
     {"abc", kLeft, kLeft, "X", kEnter},
     "",
     "",
     0,
     0,
     "",
     "aXbc",
     kEnter,
     43,
     "aXbc"},
    {"left stops at the start, right at the end",
     41,
     {"ab", kLeft, kLeft, kLeft, "<", kRight, kRight, kRight, ">", kEnter},
     "",
     "",
     0,
     0,
     "",
     "<ab>",
     kEnter,
     45,
     "<ab>"},
    {"home then enter leaves the cursor at the field",
     41,
     {"abc", kHome, kEnter},
     "",
     "",
     0,
     0,
     "",
     "abc",
     kEnter,
     41,
     "abc"},
    {"home, end",
     41,
     {"abc", kHome, "1", kEnd, "2", kEnter},
     "",
     "",
     0,
     0,
     "",
     "1abc2",
     kEnter,
     46,
     "1abc2"},
    {"delete after the cursor",
     41,
     {"abc", kHome, kDelete, kEnter},
     "",
     "",
     0,
     0,
     "",
     "bc",
     kEnter,
     41,
     "bc"},
    {"delete at the end does nothing",
     41,
     {"abc", kDelete, kEnter},
     "",
     "",
     0,
     0,
     "",
     "abc",
     kEnter,
     44,
     "abc"},
    {"backspace", 41, {"abc", kBackspace, kEnter}, "", "", 0, 0, "", "ab", kEnter, 43, "ab"},
    {"backspace in the middle",
     41,
     {"abc", kLeft, kBackspace, kEnter},
     "",
     "",
     0,
     0,
     "",
     "ac",
     kEnter,
     42,
     "ac"},
    {"backspace at the start does nothing",
     41,
     {"abc", kHome, kBackspace, kEnter},
     "",
     "",
     0,
     0,
     "",
     "abc",
     kEnter,
     41,
     "abc"},
    {"cut empties the field", 41, {"abc", kCut, kEnter}, "", "", 0, 0, "clip", "", kEnter, 41, ""},
    {"cut then undo", 41, {"abc", kCut, kUndo, kEnter}, "", "", 0, 0, "", "abc", kEnter, 44, "abc"},
    {"undo takes back at most six typed",
     41,
     {"abcdefgh", kUndo, kEnter},
     "",
     "",
     0,
     0,
     "",
     "abcdef",
     kEnter,
     47,
     "abcdef"},
    {"undo twice redoes",
     41,
     {"abcdefgh", kUndo, kUndo, kEnter},
     "",
     "",
     0,
     0,
     "",
     "abcdefgh",
     kEnter,
     49,
     "abcdefgh"},
    {"typing into a non-empty field is one step",
     41,
     {"cd", kUndo, kEnter},
     "ab",
     "",
     0,
     0,
     "",
     "ab",
     kEnter,
     43,
     "ab"},
    {"a run of backspaces is one step",
     41,
     {"abcd", kBackspace, kBackspace, kUndo, kEnter},
     "",
     "",
     0,
     0,
     "",
     "abcd",
     kEnter,
     45,
     "abcd"},
    {"a run of deletes is one step",
     41,
     {kHome, kDelete, kDelete, kUndo, kEnter},
     "abcd",
     "",
     0,
     0,
     "",
     "abcd",
     kEnter,
     45,
     "abcd"},
    {"backspace at the start still takes its snapshot",
     41,
     {"c", kHome, kBackspace, kUndo, kEnter},
     "ab",
     "",
     0,
     0,
     "",
     "abc",
     kEnter,
     44,
     "abc"},
    {"arrow up snapshots only a changed text",
     41,
     {kUp, kUndo, kEnter},
     "start",
     "recall",
     0,
     0,
     "",
     "",
     kEnter,
     41,
     ""},
    {"arrow up after typing can be undone",
     41,
     {"!", kUp, kUndo, kEnter},
     "start",
     "recall",
     0,
     0,
     "",
     "start!",
     kEnter,
     47,
     "start!"},
    {"a refused character starts a new run",
     89,
     {"abcdefghijk", "l", "z", kUndo, kEnter},
     "",
     "",
     0,
     0,
     "",
     "abcdefghijk",
     kEnter,
     100,
     "abcdefghijk",
     2},

    // Paste.
    {"paste inserts at the cursor",
     41,
     {"ad", kLeft, kPaste, kEnter},
     "",
     "",
     0,
     0,
     "bc",
     "abcd",
     kEnter,
     44,
     "abcd"},
    {"paste drops control characters",
     41,
     {kPaste, kEnter},
     "",
     "",
     0,
     0,
     "a\tb\r\n",
     "ab",
     kEnter,
     43,
     "ab"},
    {"paste of an empty clipboard adds nothing",
     41,
     {"ab", kPaste, kEnter},
     "",
     "",
     0,
     0,
     "",
     "ab",
     kEnter,
     43,
     "ab"},
    {"paste of control characters only adds nothing",
     41,
     {"ab", kPaste, kEnter},
     "",
     "",
     0,
     0,
     "\r\n\t",
     "ab",
     kEnter,
     43,
     "ab"},
    {"paste then undo",
     41,
     {"ab", kPaste, kUndo, kEnter},
     "",
     "",
     0,
     0,
     "cd",
     "ab",
     kEnter,
     43,
     "ab"},
    {"large paste accepted takes the whole clipboard",
     89,
     {kPaste, "y"},
     "",
     "",
     0,
     0,
     "hello\r\nworld!",
     "hello\r\nworld!",
     kEnter,
     96,
     "",
     1},
    {"large paste declined pastes what fits",
     41,
     {kPaste, "n", kEnter},
     "",
     "",
     0,
     0,
     std::string(70, 'x'),
     std::string(58, 'x'),
     kEnter,
     99,
     std::string(58, 'x'),
     1},
    {"large paste declined is cut to the room left",
     89,
     {"abcdef", kPaste, "n", kEnter},
     "",
     "",
     0,
     0,
     "123456",
     "abcdef1234",
     kEnter,
     99,
     "abcdef1234",
     1},
    {"large paste declined into a full field sounds twice",
     89,
     {"abcdefghij", kPaste, "n", kEnter},
     "",
     "",
     0,
     0,
     "1",
     "abcdefghij",
     kEnter,
     99,
     "abcdefghij",
     2},
    {"a field past its width asks even for an empty clipboard",
     89,
     {"abcdefghijk", kPaste, "y"},
     "",
     "",
     0,
     0,
     "",
     "",
     kEnter,
     96,
     "",
     1},
    {"accepted large paste ends with the set's first character",
     89,
     {kPaste, "Y"},
     "",
     "",
     0,
     0,
     std::string(20, 'q'),
     std::string(20, 'q'),
     "x",
     96,
     "",
     1,
     "xy"},

    // Terminators.
    {"empty set behaves as carriage return",
     41,
     {"a", kEsc, kEnter},
     "",
     "",
     0,
     0,
     "",
     "a",
     kEnter,
     42,
     "a",
     0,
     ""},
    {"a key name in the set ends the input",
     41,
     {"a", kF1},
     "",
     "",
     0,
     0,
     "",
     "a",
     "F1",
     42,
     "a",
     0,
     "\rF1"},
    {"a printable character in the set is typed",
     41,
     {"axb", kEnter},
     "",
     "",
     0,
     0,
     "",
     "axb",
     kEnter,
     44,
     "axb",
     0,
     "\rx"},
    {"a printable character in the set ends a full field",
     89,
     {"abcdefghijk", "x"},
     "",
     "",
     0,
     0,
     "",
     "abcdefghijk",
     "x",
     100,
     "abcdefghijk",
     1,
     "\rx"},

    // Fields in the last two columns.
    {"column 99 takes one character",
     99,
     {"ab", kEnter},
     "start",
     "recall",
     0,
     0,
     "",
     "a",
     kEnter,
     100,
     "a",
     1},
    {"column 100 takes none",
     100,
     {"a", kUp, kEnter},
     "start",
     "recall",
     0,
     0,
     "",
     "",
     kEnter,
     100,
     "",
     1},

    // Options.
    {"stop when full on the fifth character",
     41,
     {"abcde"},
     "",
     "",
     8,
     5,
     "",
     "abcde",
     "MAX",
     46,
     "abcde"},
    {"stop when full with a full start text",
     41,
     {""},
     "abcde",
     "",
     8,
     5,
     "",
     "abcde",
     "MAX",
     46,
     "abcde"},
    {"stop when full cuts a paste without asking",
     41,
     {kPaste},
     "",
     "",
     8,
     5,
     "1234567",
     "12345",
     "MAX",
     46,
     "12345"},
    {"stop when full needs a max length",
     41,
     {"abcdef", kEnter},
     "",
     "",
     8,
     0,
     "",
     "abcdef",
     kEnter,
     47,
     "abcdef"},
    {"max length caps the width",
     41,
     {"abcdefg", kEnter},
     "",
     "",
     0,
     5,
     "",
     "abcdef",
     kEnter,
     47,
     "abcdef",
     1},
    {"hint is erased by typing",
     41,
     {"x", kEnter},
     "placeholder",
     "",
     2,
     0,
     "",
     "x",
     kEnter,
     42,
     "x"},
    {"hint is erased at the end", 41, {kEsc}, "placeholder", "", 2, 0, "", "", kEsc, 41, ""},
    {"hint is erased by an extended key that does nothing",
     41,
     {kF1, kEnter},
     "placeholder",
     "",
     2,
     0,
     "",
     "",
     kEnter,
     41,
     ""},
    {"hint with backspace only erases",
     41,
     {kBackspace, "a", kEnter},
     "placeholder",
     "",
     2,
     0,
     "",
     "a",
     kEnter,
     42,
     "a"},
    {"hint becomes the text on enter with stop when full",
     41,
     {kEnter},
     "abc",
     "",
     2 | 8,
     5,
     "",
     "abc",
     kEnter,
     44,
     "abc"},
    {"hint taken on enter can fill the field",
     41,
     {kEnter},
     "abcde",
     "",
     2 | 8,
     5,
     "",
     "abcde",
     "MAX",
     46,
     "abcde"},
    {"mask shows stars", 41, {"abc", kEnter}, "", "", 4, 0, "", "abc", kEnter, 44, "***"},
};

// Runs the shared fixture once for each entry of kCases.
class LineEditCases : public LineEditTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditCases, Edits) {
    const EditCase& c = GetParam();
    // The clipboard is set before any keys run so that a paste in the script reads it.
    backend().SetClipboard(c.clipboard);
    const std::string text = Edit(c.column, c.keys, c.start, c.recall, c.flags, c.maxLength, c.set);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(terminator, c.terminator);
    EXPECT_EQ(platform::CursorColumn(), c.cursorColumn);
    // The editor must leave the cursor on the field's row.
    EXPECT_EQ(platform::CursorRow(), kRow) << "the field left its row";
    EXPECT_EQ(Field(c.column), c.field);
    // The row below must stay blank: nothing may wrap or be printed past the field.
    EXPECT_EQ(Field(1, kRow + 1), "") << "something was printed past the row";
    EXPECT_EQ(Tones(), c.tones);
    EXPECT_EQ(platform::ForegroundColor(), kAnswerColour);
    // Every scripted key must be consumed; keys left over mean the edit ended too early.
    EXPECT_EQ(backend().ScriptLeft(), 0u);
    // Whatever stands in the field is drawn in the answer colour.
    const auto screen = platform::TakeScreenSnapshot();
    // Blank cells are skipped, since only drawn characters must carry the answer colour.
    for (int col = c.column; col <= 100; ++col) {
        if (screen.At(kRow, col).ch != ' ') {
            EXPECT_EQ(screen.At(kRow, col).fg, kAnswerColour) << "column " << col;
        }
    }
}

// Test names are built from the case names, with each character that is not a letter or digit
// replaced by an underscore so googletest accepts the name.
INSTANTIATE_TEST_SUITE_P(Keys, LineEditCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EditCase>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Copy takes the whole text, not just the part up to the cursor, and leaves the cursor where it
// stood after one Left, in column 43.
TEST_F(LineEditTest, CopyPutsTheTextOnTheClipboardAndLeavesTheScreen) {
    backend().SetClipboard("old");
    Edit(41, {"abc", kLeft, kCopy, kEnter});
    EXPECT_EQ(backend().Clipboard(), "abc");
    EXPECT_EQ(platform::CursorColumn(), 43);
}

// While the hint still shows, Copy takes the whole start text uncut, even though the field at
// column 89 is only 10 wide.
TEST_F(LineEditTest, CopyWhileTheHintShowsTakesTheWholeStartText) {
    Edit(89, {kCopy, kEsc}, "a placeholder longer than the field", "", console::kShowHint);
    EXPECT_EQ(backend().Clipboard(), "a placeholder longer than the field");
}

TEST_F(LineEditTest, CutLeavesTheClipboardAlone) {
    backend().SetClipboard("kept");
    Edit(41, {"abc", kCut, kEnter});
    EXPECT_EQ(backend().Clipboard(), "kept");
}

// The result is still the typed text, but Copy leaves the clipboard as it was and the row shows
// one star per character.
TEST_F(LineEditTest, AMaskedFieldIsNeverCopiedOut) {
    backend().SetClipboard("kept");
    const std::string text = Edit(41, {"secret", kCopy, kEnter}, "", "", console::kMaskInput);
    EXPECT_EQ(text, "secret");
    EXPECT_EQ(backend().Clipboard(), "kept");
    EXPECT_EQ(Field(41), "******");
}

// Before any key, the hint is drawn in colour 8 with the cursor just after it, at 41 + 8 = 49. The
// first typed key replaces the hint.
TEST_F(LineEditTest, TheHintShowsDimmedUntilTheFirstKey) {
    Edit(41, {"x", kEnter}, "name.txt", "", console::kShowHint);
    const platform::ScreenSnapshot& before = backend().seen.at(0);
    EXPECT_EQ(before.At(kRow, 41).ch, 'n');
    EXPECT_EQ(before.At(kRow, 41).fg, 8);
    EXPECT_EQ(before.At(kRow, 48).ch, 't');
    EXPECT_EQ(before.cursorColumn, 49);
    EXPECT_EQ(Field(41), "x");
}

// Each of the four hint characters shows as a star, and the column after the hint stays blank.
TEST_F(LineEditTest, AMaskedHintShowsStars) {
    Edit(41, {kEsc}, "name", "", console::kShowHint | console::kMaskInput);
    const auto& before = backend().seen.at(0);
    EXPECT_EQ(std::string({static_cast<char>(before.At(kRow, 41).ch),
                           static_cast<char>(before.At(kRow, 44).ch),
                           static_cast<char>(before.At(kRow, 45).ch)}),
              "** ");
}

// seen[1] is the screen after Undo and before Copy. The hint is still drawn, with the cursor back
// at the field start, and Copy still takes the hint text.
TEST_F(LineEditTest, UndoLeavesTheHintOnTheScreen) {
    Edit(41, {kUndo, kCopy, kEsc}, "hint", "", console::kShowHint);
    const auto& beforeCopy = backend().seen.at(1);
    EXPECT_EQ(beforeCopy.At(kRow, 41).ch, 'h');
    EXPECT_EQ(beforeCopy.cursorColumn, 41);
    EXPECT_EQ(backend().Clipboard(), "hint");
}

// The longest form of the question that still ends by column 99 is used, and "?" is used when none
// fits. From column 70, the 30-character question would reach column 100, so the 13-character form
// is used; from column 87, that form would also reach 100, so "Accept?" is used. The question is
// drawn in colour 12 and erased afterwards.
TEST_F(LineEditTest, TheLargePasteQuestionFitsTheField) {
    struct {
        int column;
        const char* question;
    } const rows[] = {{41, "Accept large text paste (Y/N)?"},
                      {69, "Accept large text paste (Y/N)?"},
                      {70, "Accept (Y/N)?"},
                      {89, "Accept?"},
                      {86, "Accept (Y/N)?"},
                      {87, "Accept?"},
                      {92, "Accept?"},
                      {93, "(Y/N)?"},
                      {94, "?"},
                      {99, "?"},
                      {100, "?"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.column);
        backend().seen.clear();
        backend().SetClipboard(std::string(80, 'c'));
        Edit(row.column, {kPaste, "y"});
        // The last look at the screen is the one while the question waited.
        const auto& asking = backend().seen.back();
        const std::string question = row.question;
        for (std::size_t i = 0; i < question.size(); ++i) {
            EXPECT_EQ(asking.At(kRow, row.column + static_cast<int>(i)).ch,
                      static_cast<unsigned char>(question[i]));
            EXPECT_EQ(asking.At(kRow, row.column + static_cast<int>(i)).fg, 12);
        }
        EXPECT_EQ(Field(row.column), "") << "the question was not erased";
        EXPECT_EQ(platform::CursorRow(), kRow);
    }
}

TEST_F(LineEditTest, TheAcceptedPasteIsReadAfterTheQuestion) {
    // A text copied elsewhere while the question waits is the one taken.
    class Swapping : public WatchingBackend {
      public:
        // The clipboard is replaced each time keys are wanted during a key wait, so a paste must
        // read the clipboard after the answer, not before the question.
        void KeysWanted() override {
            if (platform::InKeyWait())
                SetClipboard("copied meanwhile, and long enough to need the question");
            WatchingBackend::KeysWanted();
        }
    };
    auto backend = std::make_unique<Swapping>();
    Swapping* swapping = backend.get();
    // This backend replaces the fixture's own, so the lines below work through swapping instead of
    // backend().
    platform::InstallBackend(std::move(backend));
    swapping->SetClipboard(std::string(70, 'o'));
    swapping->Press(kPaste);
    swapping->Type("y");
    platform::SetCursorPosition(kRow, 41);
    terminator = kRunLoopSet;
    EXPECT_EQ(LineEdit("", "", terminator, 0, 0),
              "copied meanwhile, and long enough to need the question");
}

// Control characters of the recall text are drawn as '?' so the row does not move, but they are
// returned unchanged. The cursor ends at 41 + 7 = 48.
TEST_F(LineEditTest, ControlCharactersOfARecallTextStayInTheRow) {
    const std::string recall =
        "a\r\nb\x1c\x1d"
        "c";
    EXPECT_EQ(Edit(41, {kUp, kEnter}, "", recall), recall);
    EXPECT_EQ(platform::CursorRow(), kRow);
    EXPECT_EQ(Field(41), "a??b??c");
    EXPECT_EQ(platform::CursorColumn(), 48);
}

TEST_F(LineEditTest, TheFullestFieldNeverScrolls) {
    // 59 characters from column 41 end in column 99; the blank after a declined paste fills 100.
    platform::SetCursorPosition(39, 1);
    platform::PrintText(std::string(40, 'p'), false);
    backend().Type(std::string(59, 'z'));
    backend().Type(kPaste + "n\r");
    terminator = kRunLoopSet;
    // 59 z's from column 41 fill up to column 99; the declined paste adds nothing, and the return
    // ends the edit.
    EXPECT_EQ(LineEdit("", "", terminator, 0, 0), std::string(59, 'z'));
    EXPECT_EQ(platform::CursorRow(), 39);
    EXPECT_EQ(platform::RowText(38), std::string(100, ' '));
    EXPECT_EQ(platform::TrimRight(platform::RowText(39)),
              std::string(40, 'p') + std::string(59, 'z'));
}

// Sixty idle polls come before the Enter; at no more than thirty polls a second, the edit must
// take about two seconds of backend time and sleep at least 59 times.
TEST_F(LineEditTest, PollsAtMostThirtyTimesASecond) {
    backend().Idle(60);
    backend().Type("\r");
    const auto before = backend().Now();
    Edit(41, {});
    const double seconds = std::chrono::duration<double>(backend().Now() - before).count();
    EXPECT_GE(seconds, 1.99);
    EXPECT_GE(backend().SleepCount(), 59);
}

// A field at column 100 accepts no characters, so the typed "a" sounds the only tone.
TEST_F(LineEditTest, TheAlertToneIsTheShortC) {
    Edit(100, {"a", kEnter});
    ASSERT_EQ(backend().Tunes().size(), 1u);
    EXPECT_EQ(backend().Tunes()[0], "V25O2L8C");
}

}  // namespace

/*
 * Checks how MessageArea prints the pending warning and error. Each case sets both shared messages
 * and a dialogue mode, starts in colour 7 and calls MessageArea once. The test then reads rows
 * from row 1 and checks each row's text, the colour at its first non-blank cell and its width. It
 * also checks the blank row after them, that the cursor waits at that row's start in colour 7, and
 * that the messages and mode are emptied.
 */
#include "console/message_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/shared_state.h"
#include "console/dialogue_state.h"
#include "platform/screen.h"
#include "support/scripted_backend.h"

namespace {

using testsupport::ScreenRow;

// One expected row: its text as ScreenRow returns it, and the colour the test reads at the 1-based
// column first + 1.
struct Line {
    std::string text;
    int colour;  // of the line's first non-blank cell; -1 for a blank line
};

struct MessageCase {
    const char* name;
    std::string warning;
    std::string error;
    std::vector<Line> rows;  // from row 1 on; the row after them stays blank
};

void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string k77 = std::string(76, 'a') + "b";

// The cases show the layout: each message follows one blank row, the error comes after the warning
// in colour 12, and continuation rows are indented by three blanks. In the last case 300 p's are
// cut into 77, 77, 77 and 69, and " end" still fits after the 69; it is passed as the warning, so
// even "Error:" is colour 7.
const MessageCase kCases[] = {
    {"both empty print nothing", "", "", {}},
    {"a warning only", "Careful.", "", {{"", -1}, {"Careful.", 7}}},
    {"a warning and an error",
     "Careful.",
     "Wrong.",
     {{"", -1}, {"Careful.", 7}, {"", -1}, {"Wrong.", 12}}},
    {"the short-key warning",
     "-- WARNING: Cypher Key SHOULD be at least 20 characters in length, but processing using "
     "requested key.",
     "",
     {{"", -1},
      {"-- WARNING: Cypher Key SHOULD be at least 20 characters in length, but", 7},
      {"   processing using requested key.", 7}}},
    {"the too-long-key error",
     "",
     "Error: Cypher Key is too long. (arbitrary maximum for this program implementation is 100 "
     "characters)",
     {{"", -1},
      {"Error: Cypher Key is too long. (arbitrary maximum for this program", 12},
      {"   implementation is 100 characters)", 12}}},
    {"exactly 77 characters are one line", k77, "", {{"", -1}, {k77, 7}}},
    {"78 with a blank last are one line of 77", k77 + " ", "", {{"", -1}, {k77, 7}}},
    {"78 without a blank are split after 77", k77 + "c", "", {{"", -1}, {k77, 7}, {"   c", 7}}},
    {"blanks at the cut are dropped, those before it kept",
     std::string(70, 'x') + "  " + std::string(4, ' ') + "tail end of the text",
     "",
     // The last blank within 78 is the 76th character; the line keeps the five blanks before it.
     {{"", -1}, {std::string(70, 'x'), 7}, {"   tail end of the text", 7}}},
    {"a long stretch without blanks",
     "Error: " + std::string(300, 'p') + " end",
     "",
     {{"", -1},
      {"Error:", 7},
      {"   " + std::string(77, 'p'), 7},
      {"   " + std::string(77, 'p'), 7},
      {"   " + std::string(77, 'p'), 7},
      {"   " + std::string(69, 'p') + " end", 7}}},
};

class MessageAreaCases : public testsupport::ConsoleFixture,
                         public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageAreaCases, WrapsAndColours) {
    const MessageCase& c = GetParam();
    cipher::WarningMessage = c.warning;
    cipher::ErrorMessage = c.error;
    console::Dialogue.Mode = "E";
    // Starting in colour 7 lets the final check show that the colour is restored after coloured
    // rows.
    platform::SetForegroundColor(7);
    console::MessageArea();

    const auto screen = platform::TakeScreenSnapshot();
    int row = 1;
    for (const Line& line : c.rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(ScreenRow(row), line.text);
        const auto first = line.text.find_first_not_of(' ');
        if (first != std::string::npos) {
            EXPECT_EQ(screen.At(row, static_cast<int>(first) + 1).fg, line.colour);
        }
        // A 77-character piece plus the three-blank indent makes 80, the widest row allowed.
        EXPECT_LE(ScreenRow(row).size(), 80u);
        ++row;
    }
    // For the empty case the blank row and cursor position checked here are row 1 itself.
    EXPECT_EQ(ScreenRow(row), "");
    EXPECT_EQ(platform::CursorRow(), row) << "the cursor stands below the last line";
    EXPECT_EQ(platform::CursorColumn(), 1);
    EXPECT_EQ(platform::ForegroundColor(), 7);
    EXPECT_TRUE(cipher::WarningMessage.empty());
    EXPECT_TRUE(cipher::ErrorMessage.empty());
    EXPECT_TRUE(console::Dialogue.Mode.empty());
}

INSTANTIATE_TEST_SUITE_P(Messages, MessageAreaCases, ::testing::ValuesIn(kCases));

}  // namespace

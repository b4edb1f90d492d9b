/*
 * Drives the fixture's 100-column by 40-row text screen and inspects it through TakeScreenSnapshot
 * and the fixture's Row helper, with rows and columns counted from 1. PrintText writes in the
 * current foreground colour, wraps at column 100 and handles CR, LF and the two cursor-move bytes.
 * Rows 1 to 39 scroll, while row 40 is written only by WriteLastRow. Cursor placement outside rows
 * 1–39 or columns 1–100 raises error 5 and leaves the cursor where it was.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "support/scripted_backend.h"

namespace {

using platform::PrintText;
using testsupport::ConsoleFixture;

class ScreenTest : public ConsoleFixture {};

TEST_F(ScreenTest, OpensBlankInGreyOnBlackWithTheCursorHome) {
    // Text and colour 12 are set before OpenTextScreen so the test can show that reopening blanks
    // every cell and resets the foreground to 7 on 0.
    PrintText("dirt", true);
    platform::SetForegroundColor(12);
    platform::OpenTextScreen(100, 40);
    const auto shot = platform::TakeScreenSnapshot();
    ASSERT_EQ(shot.columns, 100);
    ASSERT_EQ(shot.rows, 40);
    for (const auto& cell : shot.cells) {
        ASSERT_EQ(cell.ch, ' ');
        ASSERT_EQ(cell.fg, 7);
        ASSERT_EQ(cell.bg, 0);
    }
    EXPECT_EQ(shot.cursorRow, 1);
    EXPECT_EQ(shot.cursorColumn, 1);
    EXPECT_EQ(platform::ForegroundColor(), 7);
    EXPECT_EQ(platform::ScreenWidth(), 100);
}

TEST_F(ScreenTest, PrintsInTheCurrentColourAndContinuesOrEndsTheLine) {
    PrintText("Quandrelle Cypher  ", false);
    platform::SetForegroundColor(12);
    PrintText("(x)", false);
    // Nineteen characters plus the three of "(x)" fill columns 1 to 22, so the cursor sits at 23.
    // The "(" in column 20 is the first cell in colour 12.
    EXPECT_EQ(platform::CursorColumn(), 23);
    PrintText("", true);
    EXPECT_EQ(platform::CursorRow(), 2);
    EXPECT_EQ(platform::CursorColumn(), 1);
    PrintText("", true);  // an empty text with a line end gives a blank row
    EXPECT_EQ(platform::CursorRow(), 3);

    const auto shot = platform::TakeScreenSnapshot();
    EXPECT_EQ(Row(1), "Quandrelle Cypher  (x)");
    EXPECT_EQ(shot.At(1, 1).fg, 7);
    EXPECT_EQ(shot.At(1, 20).fg, 12);
    EXPECT_EQ(shot.At(1, 20).ch, '(');
    EXPECT_GT(backend().ScreenChanges(), 0);
}

TEST_F(ScreenTest, LongTextContinuesOnTheNextRow) {
    PrintText(std::string(100, 'a') + "bcdef", false);
    EXPECT_EQ(Row(1), std::string(100, 'a'));
    EXPECT_EQ(Row(2), "bcdef");
    EXPECT_EQ(platform::CursorRow(), 2);
    EXPECT_EQ(platform::CursorColumn(), 6);
}

TEST_F(ScreenTest, FillingTheLastColumnWrapsOnlyWhenMoreFollows) {
    // Exactly 100 characters leave the cursor on column 100 of the same row, with the wrap
    // pending. The following line end then moves to row 2 once, with no blank row.
    PrintText(std::string(100, 'x'), false);
    EXPECT_EQ(platform::CursorRow(), 1);
    EXPECT_EQ(platform::CursorColumn(), 100);
    PrintText("", true);  // no blank row in between
    EXPECT_EQ(platform::CursorRow(), 2);
    EXPECT_EQ(platform::CursorColumn(), 1);

    // The line editor fills the last column and places the cursor back: nothing moves.
    platform::SetCursorPosition(39, 1);
    PrintText("top", false);
    platform::SetCursorPosition(39, 90);
    PrintText(std::string(11, 'y'), false);
    platform::SetCursorColumn(90);
    // Eleven characters from column 90 fill columns 90 to 100 of row 39. Because nothing follows
    // them, the bottom scroll row does not scroll, which the untouched row 1 confirms.
    EXPECT_EQ(Row(39), "top" + std::string(86, ' ') + std::string(11, 'y'));
    EXPECT_EQ(Row(1), std::string(100, 'x'));
}

TEST_F(ScreenTest, RowsOneTo39ScrollAndRow40StaysPut) {
    platform::WriteLastRow("bottom");
    platform::SetCursorPosition(1, 1);
    platform::SetForegroundColor(3);
    // Starting at row 1, the 39th line end would pass row 39, so the region scrolls once: row 1
    // now holds L2 and row 39 is empty.
    for (int i = 1; i <= 39; ++i)
        PrintText(std::string("L") += std::to_string(i), true);
    EXPECT_EQ(Row(1), "L2");
    EXPECT_EQ(Row(38), "L39");
    EXPECT_EQ(Row(39), "");
    EXPECT_EQ(Row(40), "bottom");
    EXPECT_EQ(platform::CursorRow(), 39);
    EXPECT_EQ(platform::CursorColumn(), 1);

    // Wrapping at the bottom scrolls too.
    PrintText(std::string(101, 'w'), false);
    EXPECT_EQ(Row(38), std::string(100, 'w'));
    EXPECT_EQ(Row(39), "w");
    EXPECT_EQ(Row(1), "L3");
    EXPECT_EQ(Row(40), "bottom");
}

TEST_F(ScreenTest, CarriageReturnAndLineFeedEachEndTheLine) {
    // "\r\n" counts as two line ends, which is why row 4 is blank between "ef" and "gh".
    PrintText("ab\rcd\nef\r\ngh", false);
    EXPECT_EQ(Row(1), "ab");
    EXPECT_EQ(Row(2), "cd");
    EXPECT_EQ(Row(3), "ef");
    EXPECT_EQ(Row(4), "");
    EXPECT_EQ(Row(5), "gh");
}

TEST_F(ScreenTest, CursorRightAndLeftMoveWithoutPrinting) {
    PrintText("abcd", false);
    PrintText("\x1d\x1d\x1dX", false);  // three left, then print over 'b'
    EXPECT_EQ(Row(1), "aXcd");
    PrintText("\x1c", false);  // right over 'c'
    EXPECT_EQ(platform::CursorColumn(), 4);
    EXPECT_EQ(Row(1), "aXcd");

    // At the row's ends they stay in the row.
    platform::SetCursorColumn(1);
    PrintText("\x1d", false);
    EXPECT_EQ(platform::CursorColumn(), 1);
    platform::SetCursorColumn(100);
    PrintText("\x1c", false);
    EXPECT_EQ(platform::CursorColumn(), 100);
    EXPECT_EQ(platform::CursorRow(), 1);
    PrintText("Z", false);  // lands in the last column, not on the next row
    EXPECT_EQ(platform::TakeScreenSnapshot().At(1, 100).ch, 'Z');
    EXPECT_EQ(Row(2), "");
}

TEST_F(ScreenTest, ClearScreenBlanksInTheCurrentColours) {
    PrintText("text", true);
    platform::SetForegroundColor(14);
    platform::SetBackgroundColor(1);
    platform::ClearScreen();
    const auto shot = platform::TakeScreenSnapshot();
    EXPECT_EQ(shot.At(1, 1).ch, ' ');
    EXPECT_EQ(shot.At(1, 1).fg, 14);
    EXPECT_EQ(shot.At(40, 100).bg, 1);
    EXPECT_EQ(shot.cursorRow, 1);
    EXPECT_EQ(shot.cursorColumn, 1);
}

TEST_F(ScreenTest, CursorPlacementOutsideTheScreenIsError5) {
    // Row 40 counts as outside the screen for cursor placement, just like row 0, column 0 and
    // column 101.
    const struct { int row, column; } bad[] = {{0, 1}, {40, 1}, {1, 0}, {1, 101}};
    for (const auto& place : bad) {
        platform::ErrorNumber = 0;
        platform::SetCursorPosition(place.row, place.column);
        EXPECT_EQ(platform::ErrorNumber, 5) << place.row << "," << place.column;
    }
    platform::ErrorNumber = 0;
    platform::SetCursorColumn(101);
    EXPECT_EQ(platform::ErrorNumber, 5);
    // After the failed calls, the cursor is still at its starting row 1, column 1.
    EXPECT_EQ(platform::CursorRow(), 1);
    EXPECT_EQ(platform::CursorColumn(), 1);
}

TEST_F(ScreenTest, LastRowIsBlankedAndWrittenInTheCurrentColours) {
    // The row is first filled with 100 z's, so a blank column 100 afterwards proves WriteLastRow
    // clears the whole row, not just the length of the new text.
    platform::WriteLastRow(std::string(100, 'z'));
    platform::SetForegroundColor(15);
    platform::WriteLastRow("Press any key to continue");
    const auto shot = platform::TakeScreenSnapshot();
    EXPECT_EQ(Row(40), "Press any key to continue");
    EXPECT_EQ(shot.At(40, 1).fg, 15);
    EXPECT_EQ(shot.At(40, 100).ch, ' ');
}

TEST_F(ScreenTest, SetCursorVisibleShowsInTheSnapshot) {
    EXPECT_FALSE(platform::TakeScreenSnapshot().cursorVisible);
    // The snapshot version grows with each screen change, including a change only to cursor
    // visibility.
    const auto before = platform::TakeScreenSnapshot().version;
    platform::SetCursorVisible();
    const auto shot = platform::TakeScreenSnapshot();
    EXPECT_TRUE(shot.cursorVisible);
    EXPECT_GT(shot.version, before);
}

}  // namespace

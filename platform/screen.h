// The text screen model: cells of (byte, foreground, background), a cursor and the current
// colours. Rows 1 to H-1 scroll; the last row is written only by EndProgram. Safe to read from
// the window thread while the program thread writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc_codes.h"

namespace platform {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = colour::kLightGrey;
    std::uint8_t bg = colour::kBlack;
};

struct ScreenSnapshot {
    int columns = 0;
    int rows = 0;
    std::vector<Cell> cells;  // row-major, rows * columns
    int cursorRow = 1;        // 1-based
    int cursorColumn = 1;     // 1-based
    bool cursorVisible = false;
    std::uint64_t version = 0;  // grows with every change
    const Cell& At(int row, int column) const { return cells[(row - 1) * columns + (column - 1)]; }
};

void OpenTextScreen(int columns, int rows);  // blank cells, colours 7 on 0, cursor at 1,1
void ClearScreen();                          // blank in the current colours, cursor at 1,1
// Prints at the cursor; 13 and 10 end the line, 28 and 29 move right and left.
void PrintText(const std::string& text, bool lineEnd);
void SetForegroundColor(int colour);
int ForegroundColor();
void SetBackgroundColor(int colour);
int BackgroundColor();
void SetCursorVisible(bool visible = true);
int CursorColumn();
int CursorRow();
void SetCursorColumn(int column);
void SetCursorPosition(int row, int column);
int ScreenWidth();
int ScreenHeight();
// Writes `text` on the last row (blanked first) in the current colours; used by EndProgram.
void WriteLastRow(const std::string& text);

ScreenSnapshot TakeScreenSnapshot();
// The snapshot's version alone, without copying the cells.
std::uint64_t ScreenVersion();
// One row as text (all columns), for tests and diagnostics.
std::string RowText(int row);

}  // namespace platform

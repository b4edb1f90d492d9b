// The text screen model. The cursor column may stand one past the last column after a character
// was printed there: the wrap to the next row is made only when the next character comes, so a
// text that exactly fills a row does not scroll the screen, and a line end after it does not
// leave a blank row. CursorColumn reports the last column in that state.
//
// Character 28 moves right and 29 left within the row only: at the last column 28 does nothing,
// at column 1 29 does nothing, and 29 after a pending wrap goes back to the last column.
#include "platform/screen.h"

#include <algorithm>
#include <mutex>

#include "fixed_values.h"
#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/pc_codes.h"

namespace platform {

namespace {

struct Screen {
    std::mutex lock;
    int columns = fixed::kScreenColumns;
    int rows = fixed::kScreenRows;
    std::vector<Cell> cells = std::vector<Cell>(fixed::kScreenColumns * fixed::kScreenRows);
    int row = 1;
    int column = 1;  // 1..columns+1; columns+1 means a wrap is pending
    bool cursorVisible = false;
    std::uint8_t fg = colour::kLightGrey;
    std::uint8_t bg = colour::kBlack;
    std::uint64_t version = 0;

    Cell Blank() const { return Cell{' ', fg, bg}; }
    Cell& At(int r, int c) { return cells[static_cast<std::size_t>((r - 1) * columns + (c - 1))]; }
    int ScrollRows() const { return rows > 1 ? rows - 1 : rows; }

    void NextRow() {
        column = 1;
        if (row < ScrollRows()) {
            ++row;
            return;
        }
        // Rows 1 to rows-1 move up one; the last row stays as it is.
        const int last = ScrollRows();
        auto first = cells.begin();
        std::copy(first + columns, first + last * columns, first);
        std::fill(first + (last - 1) * columns, first + last * columns, Blank());
        row = last;
    }

    void Put(std::uint8_t ch) {
        switch (ch) {
            case control::kCarriageReturn:
            case control::kLineFeed:
                NextRow();
                return;
            case control::kCursorRight:
                if (column < columns)
                    ++column;
                return;
            case control::kCursorLeft:
                if (column > 1)
                    --column;
                return;
            default:
                break;
        }
        if (column > columns)
            NextRow();
        At(row, column) = Cell{ch, fg, bg};
        ++column;
    }
};

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

void Changed() {
    CurrentBackend().ScreenChanged();
}

}  // namespace

void OpenTextScreen(int columns, int rows) {
    if (columns < 1 || rows < 2 || columns > 1000 || rows > 1000) {
        RaiseError(kErrorIllegalFunctionCall);
        return;
    }
    Screen& s = TheScreen();
    {
        std::lock_guard guard(s.lock);
        s.columns = columns;
        s.rows = rows;
        s.fg = colour::kLightGrey;
        s.bg = colour::kBlack;
        s.cells.assign(static_cast<std::size_t>(columns * rows), s.Blank());
        s.row = 1;
        s.column = 1;
        ++s.version;
    }
    Changed();
}

void ClearScreen() {
    Screen& s = TheScreen();
    {
        std::lock_guard guard(s.lock);
        std::fill(s.cells.begin(), s.cells.end(), s.Blank());
        s.row = 1;
        s.column = 1;
        ++s.version;
    }
    Changed();
}

void PrintText(const std::string& text, bool lineEnd) {
    Screen& s = TheScreen();
    {
        std::lock_guard guard(s.lock);
        for (char c : text)
            s.Put(static_cast<std::uint8_t>(c));
        if (lineEnd)
            s.NextRow();
        ++s.version;
    }
    Changed();
}

void SetForegroundColor(int number) {
    // 16 to 31 are taken as 0 to 15.
    if (number < 0 || number >= 2 * colour::kCount) {
        RaiseError(kErrorIllegalFunctionCall);
        return;
    }
    Screen& s = TheScreen();
    std::lock_guard guard(s.lock);
    s.fg = static_cast<std::uint8_t>(number % colour::kCount);
}

int ForegroundColor() {
    Screen& s = TheScreen();
    std::lock_guard guard(s.lock);
    return s.fg;
}

void SetBackgroundColor(int number) {
    if (number < 0 || number >= colour::kCount) {
        RaiseError(kErrorIllegalFunctionCall);
        return;
    }
    Screen& s = TheScreen();
    std::lock_guard guard(s.lock);
    s.bg = static_cast<std::uint8_t>(number);
}

int BackgroundColor() {
    Screen& s = TheScreen();
    std::lock_guard guard(s.lock);
    return s.bg;
}

void SetCursorVisible(bool visible) {
    Screen& s = TheScreen();
    {
        std::lock_guard guard(s.lock);
        s.cursorVisible = visible;
        ++s.version;
    }
    Changed();
}

int CursorColumn() {
    Screen& s = TheScreen();
    std::lock_guard guard(s.lock);
    return std::min(s.column, s.columns);
}

int CursorRow() {
    Screen& s = TheScreen();
    std::lock_guard guard(s.lock);
    return s.row;
}

void SetCursorColumn(int column) {
    Screen& s = TheScreen();
    bool bad = false;
    {
        std::lock_guard guard(s.lock);
        bad = column < 1 || column > s.columns;
        if (!bad) {
            s.column = column;
            ++s.version;
        }
    }
    if (bad) {
        RaiseError(kErrorIllegalFunctionCall);
        return;
    }
    Changed();
}

void SetCursorPosition(int row, int column) {
    Screen& s = TheScreen();
    bool bad = false;
    {
        std::lock_guard guard(s.lock);
        // The last row belongs to the closing prompt.
        bad = row < 1 || row > s.ScrollRows() || column < 1 || column > s.columns;
        if (!bad) {
            s.row = row;
            s.column = column;
            ++s.version;
        }
    }
    if (bad) {
        RaiseError(kErrorIllegalFunctionCall);
        return;
    }
    Changed();
}

int ScreenWidth() {
    Screen& s = TheScreen();
    std::lock_guard guard(s.lock);
    return s.columns;
}

int ScreenHeight() {
    Screen& s = TheScreen();
    std::lock_guard guard(s.lock);
    return s.rows;
}

void WriteLastRow(const std::string& text) {
    Screen& s = TheScreen();
    {
        std::lock_guard guard(s.lock);
        const int last = s.rows;
        for (int c = 1; c <= s.columns; ++c)
            s.At(last, c) = s.Blank();
        int c = 1;
        for (char ch : text) {
            if (c > s.columns)
                break;
            s.At(last, c++) = Cell{static_cast<std::uint8_t>(ch), s.fg, s.bg};
        }
        s.row = last;
        s.column = std::min(c, s.columns);
        ++s.version;
    }
    Changed();
}

ScreenSnapshot TakeScreenSnapshot() {
    Screen& s = TheScreen();
    ScreenSnapshot shot;
    std::lock_guard guard(s.lock);
    shot.columns = s.columns;
    shot.rows = s.rows;
    shot.cells = s.cells;
    shot.cursorRow = s.row;
    shot.cursorColumn = std::min(s.column, s.columns);
    shot.cursorVisible = s.cursorVisible;
    shot.version = s.version;
    return shot;
}

std::uint64_t ScreenVersion() {
    Screen& s = TheScreen();
    std::lock_guard guard(s.lock);
    return s.version;
}

std::string RowText(int row) {
    Screen& s = TheScreen();
    std::lock_guard guard(s.lock);
    if (row < 1 || row > s.rows)
        return {};
    std::string text;
    text.reserve(static_cast<std::size_t>(s.columns));
    for (int c = 1; c <= s.columns; ++c)
        text += static_cast<char>(s.At(row, c).ch);
    return text;
}

}  // namespace platform

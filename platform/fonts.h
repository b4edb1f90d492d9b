// Fonts loaded by LoadFontFile, kept for the life of the program. The window reads the selected
// one to draw; handle 0 means the built-in 8x16 font.
#pragma once

#include <string>

namespace platform {

constexpr int kBuiltinFont = 0;
constexpr int kBuiltinCellWidth = 8;
constexpr int kBuiltinCellHeight = 16;

struct FontInfo {
    int handle = kBuiltinFont;
    std::string path;
    std::string bytes;  // the whole file; the FreeType face refers to it
    int pixelHeight = 0;
    bool monospace = false;
    int cellWidth = kBuiltinCellWidth;
    int cellHeight = kBuiltinCellHeight;
    int ascender = 0;  // pixels from the cell top to the baseline
};

// A TrueType face from the file held in memory at a pixel height; options "MONOSPACE".
// Returns a handle of 32 or above, or -1 without an error when the file cannot be read or is
// not a font.
int LoadFontFile(const std::string& path, int pixelHeight, const std::string& options);
// Selects a loaded font; -1 (or any unknown handle) raises error 258.
void UseFont(int handle);

// The selected font (the built-in one until UseFont succeeds).
FontInfo SelectedFont();
// A loaded font by handle, or nullptr.
const FontInfo* FindFont(int handle);

}  // namespace platform

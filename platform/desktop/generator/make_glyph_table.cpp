// Build-time tool: reads an 8x16 bitmap font whose codes 0-255 are in code page 437 order and
// writes the built-in glyph table as C++ source, one byte per pixel row, leftmost pixel in the
// high bit.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 16;

int Fail(const std::string& what) {
    std::fprintf(stderr, "make_glyph_table: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return Fail("usage: make_glyph_table FONT OUTPUT");
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return Fail("cannot start FreeType");
    if (FT_New_Face(library, argv[1], 0, &face) != 0)
        return Fail(std::string("cannot read ") + argv[1]);
    if (face->num_charmaps < 1 || FT_Set_Charmap(face, face->charmaps[0]) != 0)
        return Fail("the font has no character map");
    if (face->num_fixed_sizes < 1 || face->available_sizes[0].width != kWidth ||
        face->available_sizes[0].height != kHeight)
        return Fail("the font is not 8x16");

    std::array<std::array<unsigned, kHeight>, 256> rows{};
    int ascent = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned code = 1; code < 256; ++code) {
            const FT_UInt index = FT_Get_Char_Index(face, code);
            if (index == 0 || code == 32 || code == 255)
                continue;  // blanks stay blank
            if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
                return Fail("cannot render code " + std::to_string(code));
            const FT_GlyphSlot glyph = face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            if (pass == 0) {
                if (glyph->bitmap_top > ascent)
                    ascent = glyph->bitmap_top;
                continue;
            }
            for (unsigned y = 0; y < bitmap.rows; ++y) {
                const int row = ascent - glyph->bitmap_top + static_cast<int>(y);
                if (row < 0 || row >= kHeight)
                    continue;
                for (unsigned x = 0; x < bitmap.width; ++x) {
                    const int column = glyph->bitmap_left + static_cast<int>(x);
                    if (column < 0 || column >= kWidth)
                        continue;
                    const unsigned char* line = bitmap.buffer + static_cast<int>(y) * bitmap.pitch;
                    if ((line[x / 8] >> (7 - x % 8)) & 1)
                        rows[code][static_cast<unsigned>(row)] |= 0x80u >> column;
                }
            }
        }
    }

    std::ofstream out(argv[2]);
    out << "// Generated at build time from " << argv[1] << "; do not edit.\n";
    out << "static constexpr unsigned char kBuiltinGlyphs[256][16] = {\n";
    char item[8];
    for (unsigned code = 0; code < 256; ++code) {
        out << "    {";
        for (int y = 0; y < kHeight; ++y) {
            std::snprintf(item, sizeof item, "0x%02X", rows[code][static_cast<unsigned>(y)]);
            out << item << (y + 1 < kHeight ? "," : "");
        }
        out << "},\n";
    }
    out << "};\n";
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out ? 0 : Fail("cannot write the table");
}

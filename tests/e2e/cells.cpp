// Checks a screenshot of the built-in font's screen cell by cell against the glyph table made at
// build time: `cells IMAGE.ppm SCALE FIRST_ROW LAST_ROW [X Y]`.
//
// Standard input holds what the rows show, one piece a line: "ROW COLUMN RRGGBB TEXT" puts TEXT
// there in that colour, "ROW COLUMN -" leaves one cell unchecked (a blinking cursor). Every other
// cell of rows FIRST_ROW to LAST_ROW must be blank. A cell matches when each pixel of its glyph
// has the colour and every other pixel is black, at SCALE window pixels a font pixel, with the
// screen's top left at X,Y in the image. Prints each cell that does not match; status 1 then.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

#include "builtin_glyphs.inc"

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kColumns = 100;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    unsigned Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFFFFFFFFu;  // outside: never a colour
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
        return (unsigned{rgb[at]} << 16) | (unsigned{rgb[at + 1]} << 8) | rgb[at + 2];
    }
};

bool ReadPpm(const char* path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> image.width >> image.height >> maximum;
    in.get();
    if (!in || magic != "P6" || maximum != 255)
        return false;
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()),
            static_cast<std::streamsize>(image.rgb.size()));
    return static_cast<bool>(in);
}

struct Expected {
    unsigned char code = ' ';
    unsigned colour = 0;
    bool skip = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr, "usage: cells IMAGE.ppm SCALE FIRST_ROW LAST_ROW [X Y] <pieces\n");
        return 2;
    }
    Image image;
    if (!ReadPpm(argv[1], image)) {
        std::fprintf(stderr, "cells: cannot read %s as a binary PPM\n", argv[1]);
        return 2;
    }
    const int scale = std::atoi(argv[2]), firstRow = std::atoi(argv[3]),
              lastRow = std::atoi(argv[4]);
    const int originX = argc == 7 ? std::atoi(argv[5]) : 0;
    const int originY = argc == 7 ? std::atoi(argv[6]) : 0;

    std::map<std::pair<int, int>, Expected> cells;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        int row = 0, column = 0;
        std::string colour;
        if (!(fields >> row >> column >> colour))
            continue;
        if (colour == "-") {
            cells[{row, column}].skip = true;
            continue;
        }
        const unsigned rgb = static_cast<unsigned>(std::stoul(colour, nullptr, 16));
        std::string text;
        std::getline(fields, text);
        if (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        for (const char c : text)
            cells[{row, column++}] = Expected{static_cast<unsigned char>(c), rgb, false};
    }

    int wrong = 0;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const auto found = cells.find({row, column});
            const Expected want = found == cells.end() ? Expected{} : found->second;
            if (want.skip)
                continue;
            bool same = true;
            for (int y = 0; y < kCellHeight * scale && same; ++y) {
                for (int x = 0; x < kCellWidth * scale && same; ++x) {
                    const bool lit = (kBuiltinGlyphs[want.code][y / scale] >> (7 - x / scale)) & 1;
                    const unsigned pixel =
                        image.Pixel(originX + ((column - 1) * kCellWidth) * scale + x,
                                    originY + ((row - 1) * kCellHeight) * scale + y);
                    same = pixel == (lit ? want.colour : 0u);
                }
            }
            if (!same && ++wrong <= 20)
                std::printf("row %d column %d: not '%c' in %06X\n", row, column,
                            want.code >= 32 && want.code < 127 ? want.code : '?', want.colour);
        }
    }
    if (wrong > 20)
        std::printf("... %d cells in all\n", wrong);
    return wrong == 0 ? 0 : 1;
}

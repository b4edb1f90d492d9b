/*
 * Loads font files through LoadFontFile, which returns a handle of 32 or more on success and -1 on
 * failure. FindFont gives the measured metrics for a handle and FontFace gives its FreeType face.
 * UseFont selects a handle and reports it to the fixture's scripted backend. An unknown handle
 * raises 258 and leaves the built-in 8 by 16 font selected. Tests that need the system fonts skip
 * when those files are absent.
 */
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/errors.h"
#include "platform/font_face.h"
#include "support/scripted_backend.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Absolute system font paths; the tests check each one with fs::exists and skip rather than fail
// when it is missing.
const char* kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* kProportionalFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontsTest : public testsupport::ConsoleFixture {
  protected:
    testsupport::TemporaryFolder folder_;
};

TEST_F(FontsTest, MonospaceFontLoadsWithItsCellSizeAndIsSelected) {
    if (!fs::exists(kMonoFont))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const std::string copy = (folder_ / "lucon.ttf").string();
    fs::copy_file(kMonoFont, copy);

    // The third argument "MONOSPACE" asks for fixed cells. With an empty string the same file
    // loads as not monospace, as the proportional test shows.
    const int handle = platform::LoadFontFile(copy, 21, "MONOSPACE");
    fs::remove(copy);  // the font is held in memory
    // FT_Load_Char on the face still succeeds after the file on disk is removed, so the loaded
    // font does not depend on the copy staying in place.
    ASSERT_GE(handle, 32);
    const platform::FontInfo* font = platform::FindFont(handle);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->monospace);
    EXPECT_EQ(font->cellWidth, 13);
    EXPECT_EQ(font->cellHeight, 25);
    EXPECT_EQ(font->ascender, 20);
    EXPECT_EQ(font->pixelHeight, 21);
    ASSERT_NE(platform::FontFace(handle), nullptr);
    EXPECT_EQ(FT_Load_Char(platform::FontFace(handle), 'A', FT_LOAD_RENDER), 0);

    platform::UseFont(handle);
    EXPECT_EQ(platform::ErrorNumber, 0);
    EXPECT_EQ(platform::SelectedFontHandle(), handle);
    EXPECT_EQ(platform::SelectedFont().cellWidth, 13);
    EXPECT_EQ(backend().FontsSelected(), std::vector<int>{handle});

    // Handles are handed out in sequence, so the next load gets exactly handle + 1.
    EXPECT_EQ(platform::LoadFontFile(kMonoFont, 16, ""), handle + 1);
}

TEST_F(FontsTest, AProportionalFaceGetsCellsAsWideAsItsWidestGlyph) {
    if (!fs::exists(kProportionalFont))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const int handle = platform::LoadFontFile(kProportionalFont, 21, "MONOSPACE");
    ASSERT_GE(handle, 32);
    const platform::FontInfo* font = platform::FindFont(handle);
    EXPECT_TRUE(font->monospace);
    // 'W' and 'M' are among the widest letters; 'i' is far narrower.
    FT_Face face = platform::FontFace(handle);
    ASSERT_EQ(FT_Load_Char(face, 'W', FT_LOAD_DEFAULT), 0);
    // advance.x is in 1/64 pixel units, and adding 63 before dividing rounds up. For example, an
    // advance of 1280 gives (1280 + 63) / 64 = 20 pixels, and the cell must be at least that wide.
    EXPECT_GE(font->cellWidth, static_cast<int>((face->glyph->advance.x + 63) / 64));
    EXPECT_EQ(platform::ErrorNumber, 0);
    EXPECT_FALSE(platform::FindFont(platform::LoadFontFile(kProportionalFont, 21, ""))->monospace);
}

TEST_F(FontsTest, UnreadableOrNonFontFilesGiveMinusOneAndUseFontRaises258) {
    const std::string junk = (folder_ / "lucon.ttf").string();
    std::ofstream(junk) << "not a font at all";
    const std::string empty = (folder_ / "empty.ttf").string();
    std::ofstream{empty};

    // Covers four failures: a text file with a font name, a zero-length file, a missing path and a
    // folder. Each returns -1, and ErrorNumber stays 0 afterwards, so a load failure is reported
    // only by the return value.
    for (const std::string& path :
         {junk, empty, (folder_ / "missing.ttf").string(), folder_.path().string()}) {
        EXPECT_EQ(platform::LoadFontFile(path, 21, "MONOSPACE"), -1) << path;
    }
    EXPECT_EQ(platform::ErrorNumber, 0);

    // Covers -1, values below the first handle (1, 31), and 9999, which was never issued.
    for (int handle : {-1, 1, 31, 9999}) {
        platform::ErrorNumber = 0;
        platform::UseFont(handle);
        EXPECT_EQ(platform::ErrorNumber, 258) << handle;
    }
    EXPECT_EQ(platform::SelectedFontHandle(), platform::kBuiltinFont);
    EXPECT_EQ(platform::SelectedFont().cellWidth, 8);
    EXPECT_EQ(platform::SelectedFont().cellHeight, 16);
    EXPECT_TRUE(backend().FontsSelected().empty());
}

}  // namespace

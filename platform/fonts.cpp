// TrueType fonts through FreeType. Any scalable face is taken: a fixed-width one gets the cell
// of its advance, any other a cell as wide as its widest printable ASCII glyph, so the text grid
// keeps its columns either way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/font_face.h"
#include "platform/fonts.h"
#include "platform/texts.h"

namespace platform {

namespace {

// Handles start above 0 (the built-in font) and -1 (failure), so a loaded font's handle never
// equals either.
constexpr int kFirstHandle = 32;

// Held through unique_ptr, so neither the bytes the face reads nor the info that FindFont hands
// out move when the vector grows.
struct LoadedFont {
    FontInfo info;
    std::string bytes;  // the whole file; the face reads from here for its whole life
    FT_Face face = nullptr;
};

struct FontRegistry {
    std::mutex lock;
    FT_Library library = nullptr;
    // Set once FT_Init_FreeType fails, so a failed library is not tried again on every load.
    bool libraryFailed = false;
    std::vector<std::unique_ptr<LoadedFont>> fonts;  // handle = kFirstHandle + index
    // Atomic, so SelectedFontHandle can read it from the window thread without the lock.
    std::atomic<int> selected{kBuiltinFont};
};

FontRegistry& Registry() {
    static FontRegistry registry;
    return registry;
}

// Null when the file cannot be read whole.
std::unique_ptr<std::string> ReadWholeFile(const std::string& path) {
    // O_NONBLOCK keeps a named pipe from blocking the open; such a file is then refused below as
    // not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto bytes = std::make_unique<std::string>();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return nullptr;
        }
        if (got == 0)
            break;
        bytes->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

// FreeType metrics are 26.6 fixed point, and adding 32 rounds to the nearest pixel: 1000 (15.625)
// gives 16.
int Pixels(FT_Pos value26dot6) {
    return static_cast<int>((value26dot6 + 32) >> 6);
}

// Gives 0 for a code the face lacks or cannot load, so such a code never wins the maximum below.
int AdvanceOf(FT_Face face, FT_ULong code) {
    if (FT_Get_Char_Index(face, code) == 0)
        return 0;
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0)
        return 0;
    return Pixels(face->glyph->advance.x);
}

const LoadedFont* Find(FontRegistry& r, int handle) {
    const int index = handle - kFirstHandle;
    if (index < 0 || index >= static_cast<int>(r.fonts.size()))
        return nullptr;
    return r.fonts[static_cast<std::size_t>(index)].get();
}

}  // namespace

int LoadFontFile(const std::string& path, int pixelHeight, const std::string& options) {
    if (pixelHeight <= 0 || path.empty() || path.find('\0') != std::string::npos)
        return -1;
    // The options are upper-cased first, so "monospace" counts as well.
    const bool monospace = FindPosition(UpperCase(options), "MONOSPACE") > 0;
    // The file is read before the registry lock is taken, so slow I/O does not hold up FindFont or
    // FontFace.
    auto bytes = ReadWholeFile(path);
    if (!bytes || bytes->empty())
        return -1;

    FontRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    if (!r.library && !r.libraryFailed)
        r.libraryFailed = FT_Init_FreeType(&r.library) != 0;
    if (!r.library)
        return -1;

    auto font = std::make_unique<LoadedFont>();
    font->bytes = std::move(*bytes);
    const auto* base = reinterpret_cast<const FT_Byte*>(font->bytes.data());
    FT_Face face = nullptr;
    // The face reads from font->bytes without a copy. On failure, font and its bytes are dropped
    // on return.
    if (FT_New_Memory_Face(r.library, base, static_cast<FT_Long>(font->bytes.size()), 0, &face) !=
        0) {
        return -1;
    }
    const bool fixed = FT_IS_FIXED_WIDTH(face);
    // A proportional face is still a font: with "MONOSPACE" every glyph gets a cell as wide
    // as the widest one, so the screen keeps its columns.
    if (!FT_IS_SCALABLE(face) ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        FT_Done_Face(face);
        return -1;
    }
    // A fixed-width face takes the advance of 'M'. Otherwise, or when 'M' gives 0, the cell takes
    // the widest advance of codes 32 to 126, so advances of 6, 9 and 11 give a cell 11 wide.
    int width = AdvanceOf(face, 'M');
    if (!fixed || width <= 0) {
        for (FT_ULong code = 32; code < 127; ++code)
            width = std::max(width, AdvanceOf(face, code));
    }
    const int ascender = Pixels(face->size->metrics.ascender);
    const int descender = Pixels(face->size->metrics.descender);
    // The descender is negative, so an ascender of 12 and a descender of -4 give a cell 16 high.
    const int height = ascender - descender;
    if (width <= 0 || height <= 0) {
        FT_Done_Face(face);
        return -1;
    }
    font->face = face;
    // Taken before push_back, so the handle is kFirstHandle plus the index that Find will compute
    // from it.
    font->info.handle = kFirstHandle + static_cast<int>(r.fonts.size());
    font->info.path = path;
    font->info.pixelHeight = pixelHeight;
    font->info.monospace = monospace || fixed;
    font->info.cellWidth = width;
    font->info.cellHeight = height;
    font->info.ascender = ascender;
    r.fonts.push_back(std::move(font));
    return r.fonts.back()->info.handle;
}

void UseFont(int handle) {
    FontRegistry& r = Registry();
    // The built-in font needs no lookup; any other handle must name a loaded font.
    bool known = handle == kBuiltinFont;
    if (!known) {
        std::lock_guard guard(r.lock);
        known = Find(r, handle) != nullptr;
    }
    if (!known) {
        RaiseError(kErrorInvalidHandle);
        return;
    }
    // The selection changes, and the backend hears of it, only for a known handle.
    r.selected = handle;
    CurrentBackend().FontSelected(handle);
}

FontInfo SelectedFont() {
    const FontInfo* font = FindFont(SelectedFontHandle());
    // The built-in handle matches no loaded font, so the default FontInfo with the 8x16 cell is
    // returned.
    return font ? *font : FontInfo{};
}

const FontInfo* FindFont(int handle) {
    FontRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    const LoadedFont* font = Find(r, handle);
    // Loaded fonts are kept for the life of the program, so the pointer stays usable after the
    // lock is released.
    return font ? &font->info : nullptr;
}

FT_Face FontFace(int handle) {
    FontRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    const LoadedFont* font = Find(r, handle);
    return font ? font->face : nullptr;
}

int SelectedFontHandle() {
    return Registry().selected;
}

}  // namespace platform

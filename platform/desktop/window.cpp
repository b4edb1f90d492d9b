#include "platform/desktop/window.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/desktop/cp437.h"
#include "platform/desktop/key_map.h"
#include "platform/desktop/tone.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace platform::desktop {
namespace {

#include "builtin_glyphs.inc"

constexpr int kDefaultColumns = 100;
constexpr int kDefaultRows = 40;
constexpr int kTickMilliseconds = 33;
constexpr int kBlinkMilliseconds = 270;

struct Rgb {
    GLubyte r, g, b;
};
constexpr Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

// What other threads ask of the window, taken on the next tick.
struct Requests {
    std::mutex mutex;
    std::optional<std::string> title;
    std::optional<FontInfo> font;
};
Requests& Pending() {
    static Requests* requests = new Requests;  // outlives every thread
    return *requests;
}
std::atomic<bool> gRedraw{true};
std::atomic<unsigned long> gWindowId{0};

// 256 glyphs in a 16 by 16 grid of cells, as an alpha texture.
struct Atlas {
    GLuint texture = 0;
    int cellWidth = kBuiltinCellWidth;
    int cellHeight = kBuiltinCellHeight;
};

// Window-thread state.
Atlas gAtlas;
int gWidth = 0, gHeight = 0;              // what we asked the window to be
int gActualWidth = 0, gActualHeight = 0;  // what it is
std::uint64_t gDrawnVersion = ~0ull;
bool gDrawnBlink = false;

void Upload(const std::vector<GLubyte>& pixels, int cellWidth, int cellHeight) {
    if (gAtlas.texture == 0)
        glGenTextures(1, &gAtlas.texture);
    glBindTexture(GL_TEXTURE_2D, gAtlas.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 16 * cellWidth, 16 * cellHeight, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, pixels.data());
    gAtlas.cellWidth = cellWidth;
    gAtlas.cellHeight = cellHeight;
}

void UseBuiltinFont() {
    const int w = kBuiltinCellWidth, h = kBuiltinCellHeight;
    std::vector<GLubyte> pixels(static_cast<std::size_t>(256 * w * h));
    for (int code = 0; code < 256; ++code) {
        for (int y = 0; y < h; ++y) {
            const unsigned bits = kBuiltinGlyphs[code][y];
            for (int x = 0; x < w; ++x) {
                const int px = (code % 16) * w + x, py = (code / 16) * h + y;
                pixels[static_cast<std::size_t>(py * 16 * w + px)] =
                    (bits >> (7 - x)) & 1 ? 255 : 0;
            }
        }
    }
    Upload(pixels, w, h);
}

// Renders the 256 code page 437 shapes of a TrueType font; false leaves the atlas as it was.
bool UseTrueTypeFont(const FontInfo& font) {
    static FT_Library library = nullptr;
    if (!library && FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.bytes.data()),
                           static_cast<FT_Long>(font.bytes.size()), 0, &face) != 0)
        return false;
    const auto pixelHeight = static_cast<FT_UInt>(std::max(font.pixelHeight, 1));
    if (FT_Set_Pixel_Sizes(face, 0, pixelHeight) != 0) {
        FT_Done_Face(face);
        return false;
    }
    const auto& metrics = face->size->metrics;
    const int ascender =
        font.ascender > 0 ? font.ascender : static_cast<int>(metrics.ascender >> 6);
    int w = font.cellWidth, h = font.cellHeight;
    if (font.cellWidth <= 0 || font.cellHeight <= 0) {
        w = static_cast<int>((metrics.max_advance + 63) >> 6);
        h = static_cast<int>((metrics.ascender - metrics.descender) >> 6);
    }
    if (w <= 0 || h <= 0 || w > 256 || h > 256) {
        FT_Done_Face(face);
        return false;
    }
    std::vector<GLubyte> pixels(static_cast<std::size_t>(256 * w * h));
    for (int code = 0; code < 256; ++code) {
        const char32_t character = Cp437ToUnicode(static_cast<std::uint8_t>(code));
        const FT_UInt index = FT_Get_Char_Index(face, character);
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            const int cy = ascender - face->glyph->bitmap_top + static_cast<int>(y);
            if (cy < 0 || cy >= h)
                continue;
            const unsigned char* line = bitmap.buffer + static_cast<int>(y) * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; ++x) {
                const int cx = face->glyph->bitmap_left + static_cast<int>(x);
                if (cx < 0 || cx >= w)
                    continue;
                GLubyte value = 0;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    value = (line[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                else
                    value = line[x];
                const int px = (code % 16) * w + cx, py = (code / 16) * h + cy;
                pixels[static_cast<std::size_t>(py * 16 * w + px)] = value;
            }
        }
    }
    FT_Done_Face(face);
    Upload(pixels, w, h);
    return true;
}

void ApplyRequests() {
    std::optional<std::string> title;
    std::optional<FontInfo> font;
    {
        auto& pending = Pending();
        std::lock_guard lock(pending.mutex);
        title.swap(pending.title);
        font.swap(pending.font);
    }
    if (title)
        glutSetWindowTitle(title->c_str());
    if (font) {
        if (font->handle == kBuiltinFont || !UseTrueTypeFont(*font))
            UseBuiltinFont();
        gRedraw = true;
    }
}

// The window follows the screen's cell count and the font's cell size.
void FitWindow(const ScreenSnapshot& screen) {
    const int columns = screen.columns > 0 ? screen.columns : kDefaultColumns;
    const int rows = screen.rows > 0 ? screen.rows : kDefaultRows;
    const int width = columns * gAtlas.cellWidth, height = rows * gAtlas.cellHeight;
    if (width == gWidth && height == gHeight)
        return;
    gWidth = width;
    gHeight = height;
    glutReshapeWindow(width, height);
    gRedraw = true;
}

bool BlinkOn() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return (std::chrono::duration_cast<std::chrono::milliseconds>(now).count() /
            kBlinkMilliseconds) %
               2 ==
           0;
}

void Colour(int index) {
    const Rgb& c = kPalette[index & 15];
    glColor3ub(c.r, c.g, c.b);
}

void OnDisplay() {
    const ScreenSnapshot screen = TakeScreenSnapshot();
    const bool blink = BlinkOn();
    gDrawnVersion = screen.version;
    gDrawnBlink = blink;
    const int w = gAtlas.cellWidth, h = gAtlas.cellHeight;

    glViewport(0, 0, gActualWidth, gActualHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, gActualWidth, gActualHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    const auto cellAt = [&](int row, int column) -> const Cell& { return screen.At(row, column); };
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    for (int row = 1; row <= screen.rows; ++row) {
        for (int column = 1; column <= screen.columns; ++column) {
            const Cell& cell = cellAt(row, column);
            if ((cell.bg & 15) == 0)
                continue;
            Colour(cell.bg);
            const int x = (column - 1) * w, y = (row - 1) * h;
            glVertex2i(x, y);
            glVertex2i(x + w, y);
            glVertex2i(x + w, y + h);
            glVertex2i(x, y + h);
        }
    }
    glEnd();

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, gAtlas.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    for (int row = 1; row <= screen.rows; ++row) {
        for (int column = 1; column <= screen.columns; ++column) {
            const Cell& cell = cellAt(row, column);
            if (cell.ch == ' ' || cell.ch == 0 || cell.ch == 255)
                continue;
            Colour(cell.fg);
            const float u0 = static_cast<float>(cell.ch % 16) / 16.0f;
            const float v0 = static_cast<float>(cell.ch / 16) / 16.0f;
            const float u1 = u0 + 1.0f / 16.0f, v1 = v0 + 1.0f / 16.0f;
            const int x = (column - 1) * w, y = (row - 1) * h;
            glTexCoord2f(u0, v0);
            glVertex2i(x, y);
            glTexCoord2f(u1, v0);
            glVertex2i(x + w, y);
            glTexCoord2f(u1, v1);
            glVertex2i(x + w, y + h);
            glTexCoord2f(u0, v1);
            glVertex2i(x, y + h);
        }
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);

    // The text cursor: an underline in the colour of the text under it.
    if (screen.cursorVisible && blink && screen.cursorRow >= 1 && screen.cursorRow <= screen.rows &&
        screen.cursorColumn >= 1 && screen.cursorColumn <= screen.columns) {
        const Cell& cell = cellAt(screen.cursorRow, screen.cursorColumn);
        Colour(cell.fg);
        const int thickness = std::max(2, h / 8);
        const int x = (screen.cursorColumn - 1) * w, y = screen.cursorRow * h - thickness;
        glRecti(x, y, x + w, y + thickness);
    }
    glutSwapBuffers();
}

void OnReshape(int width, int height) {
    gActualWidth = width;
    gActualHeight = height;
    gRedraw = true;
}

void OnTick(int) {
    ApplyRequests();
    const ScreenSnapshot screen = TakeScreenSnapshot();
    FitWindow(screen);
    if (gRedraw.exchange(false) || screen.version != gDrawnVersion ||
        (screen.cursorVisible && BlinkOn() != gDrawnBlink))
        glutPostRedisplay();
    glutTimerFunc(kTickMilliseconds, OnTick, 0);
}

void Push(const std::string& entry) {
    if (!entry.empty())
        PushKey(entry);
}

void OnKeyboard(unsigned char key, int, int) {
    Push(KeyEntryForCharacter(key, glutGetModifiers()));
}

void OnSpecial(int key, int, int) {
    Push(KeyEntryForSpecial(key, glutGetModifiers()));
}

int OnDisplayLost(Display*) {
    std::fputs("quandrelle-cypher: the connection to the display was lost\n", stderr);
    EndNow(1);
}

void OnClose() {
    EndNow(0);
}

}  // namespace

void RequestTitle(const std::string& title) {
    auto& pending = Pending();
    std::lock_guard lock(pending.mutex);
    pending.title = title;
}

void RequestFont(const FontInfo& font) {
    auto& pending = Pending();
    std::lock_guard lock(pending.mutex);
    pending.font = font;
}

void RequestRedraw() {
    gRedraw = true;
}

unsigned long MainWindowId() {
    return gWindowId;
}

void RunWindow() {
    int argc = 1;
    char name[] = "quandrelle-cypher";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    // A lost display connection (the server went away) ends the program like a closed window;
    // Xlib's own handler would exit() under the program thread's feet.
    XSetIOErrorHandler(OnDisplayLost);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    // A font already chosen gives the first size, so that the window does not start small.
    std::string title;
    int cellWidth = kBuiltinCellWidth, cellHeight = kBuiltinCellHeight;
    {
        auto& pending = Pending();
        std::lock_guard lock(pending.mutex);
        if (pending.title)
            title = *pending.title;
        if (pending.font && pending.font->cellWidth > 0 && pending.font->cellHeight > 0) {
            cellWidth = pending.font->cellWidth;
            cellHeight = pending.font->cellHeight;
        }
    }
    const ScreenSnapshot screen = TakeScreenSnapshot();
    gWidth = (screen.columns > 0 ? screen.columns : kDefaultColumns) * cellWidth;
    gHeight = (screen.rows > 0 ? screen.rows : kDefaultRows) * cellHeight;
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(gWidth, gHeight);
    glutCreateWindow(title.c_str());
    gWindowId = static_cast<unsigned long>(glXGetCurrentDrawable());
    UseBuiltinFont();
    glutDisplayFunc(OnDisplay);
    glutReshapeFunc(OnReshape);
    glutKeyboardFunc(OnKeyboard);
    glutSpecialFunc(OnSpecial);
    glutCloseFunc(OnClose);
    glutTimerFunc(kTickMilliseconds, OnTick, 0);
    glutMainLoop();
}

void EndNow(int status) {
    RemoveTemporaryFiles();
    StopTones(std::chrono::milliseconds(500));
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace platform::desktop

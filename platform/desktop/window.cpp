// The window draws only when there is something new to show: the program's screen changed (the
// side connection wakes the loop), the window was uncovered or resized, or the cursor's blink
// turned. A blink redraws the cursor's cell alone where the display can copy part of the back
// buffer to the window; elsewhere the whole screen is drawn and swapped.
#include "platform/desktop/window.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fixed_values.h"

#include "platform/desktop/cp437.h"
#include "platform/desktop/side_connection.h"
#include "platform/desktop/tone.h"
#include "platform/files.h"
#include "platform/font_face.h"
#include "platform/pc_codes.h"
#include "platform/screen.h"

namespace platform::desktop {
namespace {

#include "builtin_glyphs.inc"

using fixed::kProgramName;
constexpr int kDefaultColumns = fixed::kScreenColumns;
constexpr int kDefaultRows = fixed::kScreenRows;
constexpr int kBlinkMilliseconds = 270;
// Transparent texels around each glyph of the atlas, so that smoothing at a scale other than a
// whole number never picks up a neighbouring glyph.
constexpr int kAtlasPadding = 1;

struct Rgb {
    GLubyte r, g, b;
};
// In the order of the text colours' numbers.
constexpr Rgb kPalette[colour::kCount] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

// What other threads ask of the window, taken when it is next woken.
struct Requests {
    std::mutex mutex;
    std::optional<std::string> title;
    std::optional<FontInfo> font;
};
Requests& Pending() {
    static Requests* requests = new Requests;  // outlives every thread
    return *requests;
}

// A thread waiting in WaitUntilShown names the screen version it waits for; the window tells it
// once a picture at least that new is on the X server.
struct ShownState {
    std::mutex lock;
    std::condition_variable shown;
    std::uint64_t wanted = 0;   // 0: nobody waits
    std::uint64_t version = 0;  // the newest version known to be on the server
};
ShownState& Shown() {
    static ShownState* state = new ShownState;  // outlives every thread
    return *state;
}

std::atomic<unsigned long> gWindowId{0};
// A copy to the window that raced a resize (the back buffer was smaller than the window had
// become by then) fails on the server; the next drawing starts with a swap, which sizes it anew.
std::atomic<bool> gPresentFailed{false};
int gShmOpcode = -1;  // the MIT-SHM extension's request code, which presents use

// How far start-up has come, for the toolkit's error messages.
enum class Phase { Connecting, Opening, Running };
std::atomic<Phase> gPhase{Phase::Connecting};

// 256 glyphs in a 16 by 16 grid of padded slots, as an alpha texture.
struct Atlas {
    GLuint texture = 0;
    int cellWidth = kBuiltinCellWidth;
    int cellHeight = kBuiltinCellHeight;
    int textureWidth = 0;
    int textureHeight = 0;
};

// Where the screen sits in the window: scaled to fit with its proportions kept, centred.
struct Layout {
    int screenWidth = 0;  // the screen in font pixels
    int screenHeight = 0;
    int x = 0;  // its place in the window, in window pixels from the top left
    int y = 0;
    int width = 0;
    int height = 0;
    bool wholeScale = true;  // a whole-number scale: texels are copied, not smoothed
};

// Window-thread state.
struct WindowState {
    int glutWindow = 0;
    Atlas atlas;
    int requestedWidth = 0;  // what we asked the window to be
    int requestedHeight = 0;
    int width = 0;  // what it is
    int height = 0;
    int bufferWidth = 0;  // the window's size when the back buffer was last sized
    int bufferHeight = 0;
    ScreenSnapshot drawn;  // what the back buffer holds
    bool drawnBlink = false;
    bool backValid = false;  // the back buffer holds `drawn` and survives presenting
    Display* display = nullptr;
    GLXDrawable drawable = 0;
    PFNGLXCOPYSUBBUFFERMESAPROC copySubBuffer = nullptr;  // null: present by swapping
};
WindowState gWin;

std::size_t TexelIndex(int code, int x, int y) {
    const int slotWidth = gWin.atlas.cellWidth + 2 * kAtlasPadding;
    const int slotHeight = gWin.atlas.cellHeight + 2 * kAtlasPadding;
    const int px = (code % 16) * slotWidth + kAtlasPadding + x;
    const int py = (code / 16) * slotHeight + kAtlasPadding + y;
    return static_cast<std::size_t>(py * 16 * slotWidth + px);
}

std::vector<GLubyte> EmptyAtlas(int cellWidth, int cellHeight) {
    gWin.atlas.cellWidth = cellWidth;
    gWin.atlas.cellHeight = cellHeight;
    gWin.atlas.textureWidth = 16 * (cellWidth + 2 * kAtlasPadding);
    gWin.atlas.textureHeight = 16 * (cellHeight + 2 * kAtlasPadding);
    return std::vector<GLubyte>(
        static_cast<std::size_t>(gWin.atlas.textureWidth * gWin.atlas.textureHeight));
}

void Upload(const std::vector<GLubyte>& pixels) {
    Atlas& atlas = gWin.atlas;
    if (atlas.texture == 0)
        glGenTextures(1, &atlas.texture);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, atlas.textureWidth, atlas.textureHeight, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, pixels.data());
    gWin.backValid = false;
}

void UseBuiltinFont() {
    const int w = kBuiltinCellWidth, h = kBuiltinCellHeight;
    std::vector<GLubyte> pixels = EmptyAtlas(w, h);
    for (int code = 0; code < 256; ++code) {
        for (int y = 0; y < h; ++y) {
            const unsigned bits = kBuiltinGlyphs[code][y];
            for (int x = 0; x < w; ++x)
                pixels[TexelIndex(code, x, y)] = (bits >> (7 - x)) & 1 ? 255 : 0;
        }
    }
    Upload(pixels);
}

// Renders the 256 code page 437 shapes of a loaded font with the face LoadFontFile made and
// sized; false leaves the atlas as it was.
bool UseTrueTypeFont(const FontInfo& font) {
    FT_Face face = FontFace(font.handle);
    const int w = font.cellWidth, h = font.cellHeight, ascender = font.ascender;
    if (!face || w <= 0 || h <= 0 || w > 256 || h > 256)
        return false;
    std::vector<GLubyte> pixels = EmptyAtlas(w, h);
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
                pixels[TexelIndex(code, cx, cy)] = value;
            }
        }
    }
    Upload(pixels);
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
    if (font && (font->handle == kBuiltinFont || !UseTrueTypeFont(*font)))
        UseBuiltinFont();
}

int Columns(const ScreenSnapshot& screen) {
    return screen.columns > 0 ? screen.columns : kDefaultColumns;
}

int Rows(const ScreenSnapshot& screen) {
    return screen.rows > 0 ? screen.rows : kDefaultRows;
}

// The window asks to be as large as the screen in the font's cells; whatever size it gets, the
// screen is scaled to fit.
void FitWindow(const ScreenSnapshot& screen) {
    const int width = Columns(screen) * gWin.atlas.cellWidth;
    const int height = Rows(screen) * gWin.atlas.cellHeight;
    if (width == gWin.requestedWidth && height == gWin.requestedHeight)
        return;
    gWin.requestedWidth = width;
    gWin.requestedHeight = height;
    glutReshapeWindow(width, height);
}

Layout LayoutFor(const ScreenSnapshot& screen) {
    Layout layout;
    layout.screenWidth = Columns(screen) * gWin.atlas.cellWidth;
    layout.screenHeight = Rows(screen) * gWin.atlas.cellHeight;
    const int windowWidth = gWin.width > 0 ? gWin.width : layout.screenWidth;
    const int windowHeight = gWin.height > 0 ? gWin.height : layout.screenHeight;
    const double scale = std::min(static_cast<double>(windowWidth) / layout.screenWidth,
                                  static_cast<double>(windowHeight) / layout.screenHeight);
    layout.width = std::max(1, static_cast<int>(std::lround(layout.screenWidth * scale)));
    layout.height = std::max(1, static_cast<int>(std::lround(layout.screenHeight * scale)));
    layout.x = (windowWidth - layout.width) / 2;
    layout.y = (windowHeight - layout.height) / 2;
    layout.wholeScale = layout.width % layout.screenWidth == 0 &&
                        layout.height % layout.screenHeight == 0 &&
                        layout.width / layout.screenWidth == layout.height / layout.screenHeight;
    return layout;
}

bool BlinkOn() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return (std::chrono::duration_cast<std::chrono::milliseconds>(now).count() /
            kBlinkMilliseconds) %
               2 ==
           0;
}

unsigned MillisecondsToNextBlink() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<unsigned>(kBlinkMilliseconds - ms % kBlinkMilliseconds + 1);
}

void Colour(int index) {
    const Rgb& c = kPalette[index % colour::kCount];
    glColor3ub(c.r, c.g, c.b);
}

void SetUpView(const Layout& layout) {
    glViewport(layout.x, gWin.height - layout.y - layout.height, layout.width, layout.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, layout.screenWidth, layout.screenHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Cells in rows first..last and columns left..right (1-based, clipped to the screen), with the
// cursor if it stands among them and the blink shows it.
struct CellRange {
    int firstRow, lastRow, firstColumn, lastColumn;
};

void DrawCells(const ScreenSnapshot& screen, const Layout& layout, CellRange range, bool blink) {
    range.firstRow = std::max(range.firstRow, 1);
    range.lastRow = std::min(range.lastRow, screen.rows);
    range.firstColumn = std::max(range.firstColumn, 1);
    range.lastColumn = std::min(range.lastColumn, screen.columns);
    const int w = gWin.atlas.cellWidth, h = gWin.atlas.cellHeight;
    SetUpView(layout);

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            const Cell& cell = screen.At(row, column);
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

    const Atlas& atlas = gWin.atlas;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    const GLint filter = layout.wholeScale ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float texelU = 1.0f / static_cast<float>(atlas.textureWidth);
    const float texelV = 1.0f / static_cast<float>(atlas.textureHeight);
    const int slotWidth = w + 2 * kAtlasPadding, slotHeight = h + 2 * kAtlasPadding;
    glBegin(GL_QUADS);
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            const Cell& cell = screen.At(row, column);
            if (cell.ch == ' ' || cell.ch == 0 || cell.ch == 255)
                continue;
            Colour(cell.fg);
            const float u0 =
                static_cast<float>((cell.ch % 16) * slotWidth + kAtlasPadding) * texelU;
            const float v0 =
                static_cast<float>((cell.ch / 16) * slotHeight + kAtlasPadding) * texelV;
            const float u1 = u0 + static_cast<float>(w) * texelU;
            const float v1 = v0 + static_cast<float>(h) * texelV;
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
    const int row = screen.cursorRow, column = screen.cursorColumn;
    if (screen.cursorVisible && blink && row >= range.firstRow && row <= range.lastRow &&
        column >= range.firstColumn && column <= range.lastColumn) {
        Colour(screen.At(row, column).fg);
        const int thickness = std::max(2, h / 8);
        const int x = (column - 1) * w, y = row * h - thickness;
        glRecti(x, y, x + w, y + thickness);
    }
}

// Tells a waiting thread once a picture of `version` or newer is on the X server.
void NoteShown(std::uint64_t version) {
    ShownState& shown = Shown();
    {
        std::lock_guard guard(shown.lock);
        if (shown.wanted == 0 || version < shown.wanted)
            return;
    }
    XSync(gWin.display, False);
    {
        std::lock_guard guard(shown.lock);
        shown.version = std::max(shown.version, version);
        shown.wanted = 0;
    }
    shown.shown.notify_all();
}

// Window pixels (top-left origin) that cover `range` on the screen, rounded outwards.
struct PixelRect {
    int left, top, right, bottom;
};

PixelRect PixelsOf(const Layout& layout, const CellRange& range) {
    const double sx = static_cast<double>(layout.width) / layout.screenWidth;
    const double sy = static_cast<double>(layout.height) / layout.screenHeight;
    const int w = gWin.atlas.cellWidth, h = gWin.atlas.cellHeight;
    PixelRect rect;
    rect.left = layout.x + static_cast<int>(std::floor((range.firstColumn - 1) * w * sx)) - 1;
    rect.right = layout.x + static_cast<int>(std::ceil(range.lastColumn * w * sx)) + 1;
    rect.top = layout.y + static_cast<int>(std::floor((range.firstRow - 1) * h * sy)) - 1;
    rect.bottom = layout.y + static_cast<int>(std::ceil(range.lastRow * h * sy)) + 1;
    rect.left = std::clamp(rect.left, 0, gWin.width);
    rect.right = std::clamp(rect.right, 0, gWin.width);
    rect.top = std::clamp(rect.top, 0, gWin.height);
    rect.bottom = std::clamp(rect.bottom, 0, gWin.height);
    return rect;
}

void DrawAll(const ScreenSnapshot& screen, bool blink) {
    // Copying to the window leaves the back buffer at its old size; a swap makes the next
    // frame take the window's new size.
    if (gWin.copySubBuffer && (gPresentFailed.exchange(false) || gWin.bufferWidth != gWin.width ||
                               gWin.bufferHeight != gWin.height)) {
        glutSwapBuffers();
        gWin.bufferWidth = gWin.width;
        gWin.bufferHeight = gWin.height;
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, gWin.width, gWin.height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const Layout layout = LayoutFor(screen);
    DrawCells(screen, layout, {1, screen.rows, 1, screen.columns}, blink);
    if (gWin.copySubBuffer)
        gWin.copySubBuffer(gWin.display, gWin.drawable, 0, 0, gWin.width, gWin.height);
    else
        glutSwapBuffers();
    gWin.drawn = screen;
    gWin.drawnBlink = blink;
    gWin.backValid = gWin.copySubBuffer != nullptr;
    NoteShown(screen.version);
}

// Only the cursor's cell; the cells around it are drawn too, clipped, so that pixels that a
// scaled screen shares between cells come out as in a whole drawing.
void DrawCursorCell(const ScreenSnapshot& screen, bool blink) {
    const Layout layout = LayoutFor(screen);
    const int row = screen.cursorRow, column = screen.cursorColumn;
    const PixelRect rect = PixelsOf(layout, {row, row, column, column});
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.left, gWin.height - rect.bottom, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawCells(screen, layout, {row - 1, row + 1, column - 1, column + 1}, blink);
    glDisable(GL_SCISSOR_TEST);
    gWin.copySubBuffer(gWin.display, gWin.drawable, rect.left, gWin.height - rect.bottom, width,
                       height);
    gWin.drawnBlink = blink;
}

void OnDisplay() {
    ApplyRequests();
    const ScreenSnapshot screen = TakeScreenSnapshot();
    FitWindow(screen);
    DrawAll(screen, BlinkOn());
}

void OnBlink(int) {
    glutTimerFunc(MillisecondsToNextBlink(), OnBlink, 0);
    const ScreenSnapshot screen = TakeScreenSnapshot();
    if (!screen.cursorVisible && !gWin.drawn.cursorVisible)
        return;
    const bool blink = BlinkOn();
    glutSetWindow(gWin.glutWindow);
    if (!gWin.backValid || screen.version != gWin.drawn.version) {
        DrawAll(screen, blink);
        return;
    }
    if (blink != gWin.drawnBlink)
        DrawCursorCell(screen, blink);
}

void OnReshape(int width, int height) {
    gWin.width = width;
    gWin.height = height;
    gWin.backValid = false;
    glutPostRedisplay();
}

int OnDisplayLost(Display*) {
    std::fprintf(stderr, "%s: the connection to the display was lost\n", kProgramName);
    EndNow(1);
}

// Xlib's own handler prints several lines and calls exit(), whose static destructors would run
// under the program thread's feet.
int OnXError(Display* display, XErrorEvent* event) {
    if (event->request_code == X_PutImage || event->request_code == gShmOpcode) {
        gPresentFailed = true;
        WakeWindow();
        return 0;
    }
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error: %s (request %d.%d)\n", kProgramName, text,
                 event->request_code, event->minor_code);
    EndNow(1);
}

// The toolkit's own handler prints its message and calls exit(), whose static destructors would
// run under the program thread's feet: one line of ours, and an exit without them.
void OnToolkitError(const char* format, va_list arguments) {
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    const Phase phase = gPhase;
    if (phase == Phase::Connecting && std::strncmp(message, "failed to open display", 22) == 0) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: cannot open the X display %s\n", kProgramName, name ? name : "");
    } else if (phase != Phase::Running) {
        std::fprintf(stderr, "%s: cannot open the window: %s\n", kProgramName, message);
    } else {
        std::fprintf(stderr, "%s: %s\n", kProgramName, message);
    }
    EndNow(1);
}

void OnClose() {
    EndNow(0);
}

// Partial presents need the back buffer to survive: copy from it instead of swapping.
void FindCopySubBuffer() {
    const char* extensions = glXQueryExtensionsString(gWin.display, DefaultScreen(gWin.display));
    if (!extensions || !std::strstr(extensions, "GLX_MESA_copy_sub_buffer"))
        return;
    gWin.copySubBuffer = reinterpret_cast<PFNGLXCOPYSUBBUFFERMESAPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

}  // namespace

void RequestTitle(const std::string& title) {
    {
        auto& pending = Pending();
        std::lock_guard lock(pending.mutex);
        pending.title = title;
    }
    WakeWindow();
}

void RequestFont(const FontInfo& font) {
    {
        auto& pending = Pending();
        std::lock_guard lock(pending.mutex);
        pending.font = font;
    }
    WakeWindow();
}

void RequestRedraw() {
    WakeWindow();
}

void WaitUntilShown() {
    const std::uint64_t target = ScreenVersion();
    ShownState& shown = Shown();
    bool already = false;
    {
        std::lock_guard guard(shown.lock);
        already = shown.version >= target;
        if (!already)
            shown.wanted = std::max(shown.wanted, target);
    }
    if (!already) {
        WakeWindow();
        std::unique_lock guard(shown.lock);
        shown.shown.wait(guard, [&] { return shown.version >= target; });
    }
    // Keys typed before the picture reached the server may still be on their way to us.
    CatchUpKeys();
}

unsigned long MainWindowId() {
    return gWindowId;
}

void RunWindow(const std::function<void()>& startProgram) {
    int argc = 1;
    std::string name = kProgramName;
    char* argv[] = {name.data(), nullptr};
    glutInitErrorFunc(OnToolkitError);
    // A lost display connection (the server went away) ends the program like a closed window;
    // Xlib's own handler would exit() under the program thread's feet.
    XSetIOErrorHandler(OnDisplayLost);
    XSetErrorHandler(OnXError);
    glutInit(&argc, argv);
    gPhase = Phase::Opening;
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    // The program has not chosen its font yet: the built-in font's size to start with.
    gWin.requestedWidth = kDefaultColumns * kBuiltinCellWidth;
    gWin.requestedHeight = kDefaultRows * kBuiltinCellHeight;
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(gWin.requestedWidth, gWin.requestedHeight);
    gWin.glutWindow = glutCreateWindow("");
    gWin.display = glXGetCurrentDisplay();
    gWin.drawable = glXGetCurrentDrawable();
    gWindowId = static_cast<unsigned long>(gWin.drawable);
    FindCopySubBuffer();
    int firstEvent = 0, firstError = 0;
    if (!XQueryExtension(gWin.display, "MIT-SHM", &gShmOpcode, &firstEvent, &firstError))
        gShmOpcode = -1;
    UseBuiltinFont();
    glutDisplayFunc(OnDisplay);
    glutReshapeFunc(OnReshape);
    glutCloseFunc(OnClose);
    switch (StartSideConnection(gWindowId)) {
        case SideStart::Started:
            break;
        case SideStart::NoConnection:
            std::fprintf(stderr, "%s: cannot open a second connection to the X display\n",
                         kProgramName);
            EndNow(1);
        case SideStart::NoThread:
            EndWithoutThread();
    }
    glutTimerFunc(MillisecondsToNextBlink(), OnBlink, 0);
    gPhase = Phase::Running;
    // Only now: a start-up failure above never finds the program half way through its work.
    startProgram();
    glutMainLoop();
}

void EndNow(int status) {
    RemoveTemporaryFiles();
    StopTones(std::chrono::milliseconds(500));
    std::fflush(nullptr);
    _exit(status);
}

void EndWithoutThread() {
    std::fprintf(stderr, "%s: cannot start a thread (the system refused one)\n", kProgramName);
    EndNow(1);
}

}  // namespace platform::desktop

/*
 * Shows a modal text box on an X connection of its own and blocks until it is dismissed. Lines
 * splits the text into rows, and ShowMessageBox sizes a fixed window around them and marks it as a
 * dialog kept above the parent. It draws the rows and a closing hint on each final Expose, then
 * tears everything down when a key, a click or the window manager's close request arrives.
 */
#include "platform/desktop/message_box.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "platform/desktop/latin1.h"

namespace platform::desktop {
namespace {

// Gives one entry per '\n'-separated row, with '\r' dropped. Empty text still gives one empty row,
// and a trailing newline adds an empty last row.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back().push_back(c);
    }
    return lines;
}

}  // namespace

// Returns false only when no display connection opens; otherwise it returns true once the box is
// closed. A parent of 0 sets no transient hint.
bool ShowMessageBox(const std::string& caption, const std::string& text, unsigned long parent) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const int screen = DefaultScreen(display);
    XFontStruct* font = XLoadQueryFont(display, "fixed");
    // Without the "fixed" font, the layout uses an 11-pixel ascent, 15-pixel rows and 7 pixels per
    // character.
    const int ascent = font ? font->ascent : 11;
    const int lineHeight = font ? font->ascent + font->descent + 2 : 15;
    const auto widthOf = [&](const std::string& line) {
        return font ? XTextWidth(font, line.data(), static_cast<int>(line.size()))
                    : static_cast<int>(line.size()) * 7;
    };

    std::vector<std::string> lines = Lines(text);
    const std::string hint = "Press a key or click to close.";
    constexpr int kMargin = 20;
    int width = std::max(widthOf(hint), widthOf(caption));
    for (const auto& line : lines)
        width = std::max(width, widthOf(line));
    // The width is the widest of caption, hint and rows plus both margins, and never less than
    // 260.
    width += 2 * kMargin;
    width = std::max(width, 260);
    // The height covers the rows plus two more, a blank row and the hint; three rows of 15 pixels
    // give 40 + 75 = 115.
    const int height = kMargin * 2 + lineHeight * (static_cast<int>(lines.size()) + 2);
    // The box is centred across the screen and placed a third of the way down, clamped to 0 when
    // it is larger than the screen.
    const int x = std::max(0, (DisplayWidth(display, screen) - width) / 2);
    const int y = std::max(0, (DisplayHeight(display, screen) - height) / 3);

    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.border_pixel = BlackPixel(display, screen);
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 1, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWBorderPixel | CWEventMask, &attributes);

    // The plain name carries the Latin-1 bytes; _NET_WM_NAME carries the same caption as UTF-8 for
    // window managers that read it.
    XStoreName(display, window, caption.c_str());
    const std::string utf8Caption = Latin1ToUtf8(caption);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8Caption.data()),
                    static_cast<int>(utf8Caption.size()));
    // Registering WM_DELETE_WINDOW makes the close button arrive as a ClientMessage, which the
    // loop below treats as dismissal.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    if (parent != 0)
        XSetTransientForHint(display, window, parent);
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
    const Atom states[] = {XInternAtom(display, "_NET_WM_STATE_MODAL", False),
                           XInternAtom(display, "_NET_WM_STATE_ABOVE", False)};
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(states), 2);
    // Equal minimum and maximum sizes ask the window manager to keep the box at its computed size.
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }

    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, BlackPixel(display, screen));
    if (font)
        XSetFont(display, gc, font->fid);
    XMapRaised(display, window);

    for (bool open = true; open;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case Expose: {
                // Only the last Expose of a series redraws, and it redraws every row, so partial
                // exposures never leave half-drawn text.
                if (event.xexpose.count != 0)
                    break;
                int baseline = kMargin + ascent;
                for (const auto& line : lines) {
                    XDrawString(display, window, gc, kMargin, baseline, line.data(),
                                static_cast<int>(line.size()));
                    baseline += lineHeight;
                }
                // The extra step leaves one blank row between the text and the hint, matching the
                // two extra rows counted in the height.
                baseline += lineHeight;
                XDrawString(display, window, gc, kMargin, baseline, hint.data(),
                            static_cast<int>(hint.size()));
                break;
            }
            case MapNotify:
                // Keys reach the box even without a window manager to give it the focus.
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                break;
            case KeyPress:
            case ButtonPress:
                open = false;
                break;
            case ClientMessage:
                if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                    open = false;
                break;
            default:
                break;
        }
    }
    // The font, GC and window all belong to this connection, so they are released before it
    // closes.
    if (font)
        XFreeFont(display, font);
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return true;
}

}  // namespace platform::desktop

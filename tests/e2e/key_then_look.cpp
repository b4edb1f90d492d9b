// Types ESC, then after a delay one more key, and at once looks at a region of a window, all on
// one connection, so that the X server handles the look right after the key: what the region
// shows then is what the window showed when the key was typed.
// Usage: key_then_look WINDOW-ID X Y WIDTH HEIGHT DELAY-MS; prints "shown" when the region holds
// any lit pixel, else "blank".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void Tap(Display* display, KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: key_then_look WINDOW-ID X Y WIDTH HEIGHT DELAY-MS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "key_then_look: no display\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const auto width = static_cast<unsigned>(std::atoi(argv[4]));
    const auto height = static_cast<unsigned>(std::atoi(argv[5]));
    Tap(display, XK_Escape);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[6])));
    Tap(display, XK_x);
    XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "key_then_look: cannot read the window\n");
        return 2;
    }
    bool lit = false;
    for (unsigned row = 0; row < height && !lit; ++row)
        for (unsigned column = 0; column < width && !lit; ++column)
            lit =
                (XGetPixel(image, static_cast<int>(column), static_cast<int>(row)) & 0xFFFFFF) != 0;
    std::puts(lit ? "shown" : "blank");
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}

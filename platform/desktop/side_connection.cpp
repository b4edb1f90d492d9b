#include "platform/desktop/side_connection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/desktop/key_map.h"
#include "platform/keys.h"

namespace platform::desktop {
namespace {

constexpr char kWake = 'w';
constexpr char kCatchUp = 'c';

// Written once by StartSideConnection before the thread starts; the thread alone then uses
// `display`.
struct SideConnection {
    Display* display = nullptr;
    Window window = 0;
    int pipe[2] = {-1, -1};  // other threads' requests, one byte each
    std::atomic<bool> wakePending{false};
    std::mutex lock;
    std::condition_variable caughtUp;
    std::uint64_t catchUpsAsked = 0;  // under lock
    std::uint64_t catchUpsDone = 0;   // under lock
};

SideConnection& Side() {
    static SideConnection* side = new SideConnection;  // used until the process ends
    return *side;
}

int (*gPreviousErrorHandler)(Display*, XErrorEvent*) = nullptr;

// A request on our connection that fails (the window already gone at the very end) is no
// reason to end the program; the rest go to whoever handled errors before.
int OnXError(Display* display, XErrorEvent* event) {
    if (display == Side().display)
        return 0;
    return gPreviousErrorHandler ? gPreviousErrorHandler(display, event) : 0;
}

void Ask(char request) {
    const int fd = Side().pipe[1];
    while (fd >= 0 && ::write(fd, &request, 1) < 0 && errno == EINTR) {
    }
}

int Modifiers(unsigned state) {
    return (state & ShiftMask ? kShift : 0) | (state & ControlMask ? kCtrl : 0) |
           (state & Mod1Mask ? kAlt : 0);
}

void OnKeyPress(XKeyEvent& event) {
    char text[32];
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&event, text, sizeof text, &keysym, nullptr);
    const int modifiers = Modifiers(event.state);
    std::string entry = KeyEntryFor(
        keysym, std::string(text, static_cast<std::size_t>(std::max(length, 0))), modifiers);
    // With Ctrl and Alt some keys turn into keysyms of their own (F1 into a console switch):
    // the key's first keysym then tells which key it was.
    if (entry.empty())
        entry = KeyEntryFor(XLookupKeysym(&event, 0), "", modifiers);
    if (!entry.empty())
        PushKey(entry);
}

void SendWake(SideConnection& side) {
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.window = side.window;
    event.xexpose.count = 0;
    // To the window's owner, the toolkit's connection: an expose runs its display callback.
    XSendEvent(side.display, side.window, False, NoEventMask, &event);
    XFlush(side.display);
}

void Serve() {
    SideConnection& side = Side();
    pollfd fds[2] = {{ConnectionNumber(side.display), POLLIN, 0}, {side.pipe[0], POLLIN, 0}};
    for (;;) {
        bool wake = false;
        std::uint64_t catchUp = 0;
        if (fds[1].revents & POLLIN) {
            char requests[64];
            const ssize_t got = ::read(side.pipe[0], requests, sizeof requests);
            for (ssize_t i = 0; i < got; ++i) {
                wake |= requests[i] == kWake;
                if (requests[i] == kCatchUp) {
                    std::lock_guard guard(side.lock);
                    catchUp = side.catchUpsAsked;
                }
            }
        }
        if (wake) {
            side.wakePending = false;  // a change from now on asks again
            SendWake(side);
        }
        // A round trip: every event the server sent before it is read by the time it returns.
        if (catchUp != 0)
            XSync(side.display, False);
        while (XPending(side.display) > 0) {
            XEvent event;
            XNextEvent(side.display, &event);
            if (event.type == KeyPress)
                OnKeyPress(event.xkey);
        }
        if (catchUp != 0) {
            {
                std::lock_guard guard(side.lock);
                side.catchUpsDone = catchUp;
            }
            side.caughtUp.notify_all();
        }
        fds[0].revents = fds[1].revents = 0;
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace

SideStart StartSideConnection(unsigned long window) {
    SideConnection& side = Side();
    side.display = XOpenDisplay(nullptr);
    if (!side.display)
        return SideStart::NoConnection;
    if (::pipe(side.pipe) != 0) {
        XCloseDisplay(side.display);
        side.display = nullptr;
        return SideStart::NoConnection;
    }
    side.window = window;
    gPreviousErrorHandler = XSetErrorHandler(OnXError);
    XSelectInput(side.display, side.window, KeyPressMask);
    XFlush(side.display);
    try {
        std::thread(Serve).detach();
    } catch (const std::system_error&) {
        XSetErrorHandler(gPreviousErrorHandler);
        XCloseDisplay(side.display);
        side.display = nullptr;
        ::close(side.pipe[0]);
        ::close(side.pipe[1]);
        side.pipe[0] = side.pipe[1] = -1;
        return SideStart::NoThread;
    }
    return SideStart::Started;
}

void WakeWindow() {
    if (Side().pipe[1] < 0)
        return;
    if (!Side().wakePending.exchange(true))
        Ask(kWake);
}

void CatchUpKeys() {
    SideConnection& side = Side();
    if (!side.display)
        return;
    std::unique_lock guard(side.lock);
    const std::uint64_t ticket = ++side.catchUpsAsked;
    guard.unlock();
    Ask(kCatchUp);
    guard.lock();
    side.caughtUp.wait(guard, [&] { return side.catchUpsDone >= ticket; });
}

}  // namespace platform::desktop

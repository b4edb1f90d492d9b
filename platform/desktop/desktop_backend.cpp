// The desktop backend: the window, the X11 clipboard, the OpenAL tone and the system clock.
#include <X11/Xlib.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include "fixed_values.h"
#include "platform/backend.h"
#include "platform/desktop/clipboard.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/message_box.h"
#include "platform/desktop/tone.h"
#include "platform/desktop/window.h"
#include "platform/errors.h"
#include "platform/fonts.h"

namespace platform::desktop {
namespace {

class DesktopBackend final : public Backend {
  public:
    void SetTitle(const std::string& title) override { RequestTitle(title); }
    void ScreenChanged() override { RequestRedraw(); }
    void WaitUntilShown() override { platform::desktop::WaitUntilShown(); }
    void FontSelected(int handle) override {
        // Copied here, on the program thread, so that the window never reads the font table.
        const FontInfo* font = handle == kBuiltinFont ? nullptr : FindFont(handle);
        RequestFont(font ? *font : FontInfo{});
    }
    std::string ReadClipboard() override { return ReadX11Clipboard(); }
    void WriteClipboard(const std::string& text) override { WriteX11Clipboard(text); }
    void PlayTune(const std::string& music) override { PlayTuneAsync(music); }
    void ShowFatalMessage(const std::string& caption, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        ShowMessageBox(caption, text, MainWindowId());
    }
    [[noreturn]] void EndProcess(int status) override { EndNow(status); }
};

// Signals that end the process by default and come from outside (kill, a terminal, a resource
// limit, a timer). They end the program as closing the window does, the temporary file of a
// save in progress removed, from a thread of their own: they are blocked before any other thread
// starts, so no handler ever runs inside our own code. Faults of the process itself (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT) cannot be waited for and keep their own
// handling; a save in progress then leaves nothing, as its file has no name yet.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
                                  SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
constexpr int kSignalStatusBase = 128;  // the status a shell shows for a signal

sigset_t gEndingSignals;

void* WaitForEndingSignal(void*) {
    int signalNumber = 0;
    while (sigwait(&gEndingSignals, &signalNumber) != 0) {
    }
    EndNow(kSignalStatusBase + signalNumber);
}

void ArrangeSignals() {
    IgnoreWriteSignals();
    sigemptyset(&gEndingSignals);
    for (const int signalNumber : kEndingSignals)
        sigaddset(&gEndingSignals, signalNumber);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        sigaddset(&gEndingSignals, signalNumber);
    pthread_sigmask(SIG_BLOCK, &gEndingSignals, nullptr);
    pthread_attr_t attributes;
    pthread_t waiter;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (pthread_create(&waiter, &attributes, WaitForEndingSignal, nullptr) != 0) {
        // No thread to wait for them: they end the process at once, as they would anyway.
        pthread_sigmask(SIG_UNBLOCK, &gEndingSignals, nullptr);
    }
    pthread_attr_destroy(&attributes);
}

}  // namespace

int RunDesktopProgram(void (*programMain)()) {
    ArrangeSignals();
    XInitThreads();
    // No display named at all: say so before the toolkit tries. Every other failure to connect
    // is the toolkit's own, on its own connection (a test connection closed just before it
    // could leave a server that had no other client resetting under the toolkit's feet).
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "%s: no X display (DISPLAY is not set)\n", fixed::kProgramName);
        return 1;
    }
    // OpenAL Soft logs a missing sound device; without one the tone is silent, not an error.
    // Set before any other thread runs, and only when the user has not chosen a level.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    InstallBackend(std::make_unique<DesktopBackend>());
    RunWindow([programMain] {
        try {
            std::thread([programMain] {
                programMain();
                CurrentBackend().EndProcess(0);
            }).detach();
        } catch (const std::system_error&) {
            EndWithoutThread();
        }
    });
    EndNow(0);
}

}  // namespace platform::desktop

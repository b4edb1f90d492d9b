// The seam between the console runtime and the world outside the process. The shipped program
// installs the desktop backend (window, X11 clipboard, OpenAL tone, system clock); tests install
// a scripted one. Everything here may be called from the program thread; the backend does its
// own locking where it has other threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Backend {
  public:
    virtual ~Backend() = default;

    // Window.
    virtual void SetTitle(const std::string& title) = 0;
    // The screen model changed; a backend with a window may redraw sooner than its timer.
    virtual void ScreenChanged() {}
    // A font was selected (handle from LoadFontFile) or the built-in font (0) is back.
    virtual void FontSelected(int handle) { (void)handle; }

    // Keys: called by PollKey and WaitForKey when the key queue is empty, before they report
    // "no key" or go to sleep. A scripted backend moves its next keys into the queue here.
    virtual void KeysWanted() {}

    // Clipboard, plain text; a failure reads as empty or is silently dropped.
    virtual std::string ReadClipboard() { return {}; }
    virtual void WriteClipboard(const std::string& text) { (void)text; }

    // Sound: play a music string and return at once.
    virtual void PlayTune(const std::string& music) { (void)music; }

    // Clock: local wall-clock time, and a sleep that may be simulated.
    virtual std::chrono::system_clock::time_point Now();
    virtual void SleepFor(std::chrono::nanoseconds duration);

    // A fatal error: show the message (a message box where there is a window), then the
    // program ends through EndProcess.
    virtual void ShowFatalMessage(const std::string& caption, const std::string& text);

    // Ends the program. The desktop backend exits the process; a scripted backend throws
    // ProgramEnded so that a test can look at what was left.
    [[noreturn]] virtual void EndProcess(int status);
};

// What a scripted backend throws from EndProcess.
struct ProgramEnded {
    int status;
};

// The backend in use; a default one (no window, no clipboard, no sound, system clock) until
// one is installed.
Backend& CurrentBackend();
void InstallBackend(std::unique_ptr<Backend> backend);

}  // namespace platform

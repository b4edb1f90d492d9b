// The window thread's side of the desktop backend. The Request* calls and WaitUntilShown may
// come from any thread; the window picks requests up when it is woken.
#pragma once

#include <functional>
#include <string>

#include "platform/fonts.h"

namespace platform::desktop {

void RequestTitle(const std::string& title);
// A loaded font to draw with; `font.handle` kBuiltinFont brings the built-in font back.
void RequestFont(const FontInfo& font);
// The screen model changed: the window draws it soon.
void RequestRedraw();
// Returns once the window shows the screen model as it is now and every key typed before that
// moment is in the key queue.
void WaitUntilShown();

// The window's X id once it exists, else 0.
unsigned long MainWindowId();

// Connects to the display, creates the window, then calls `startProgram` and runs the window's
// loop; returns only if the loop ends. Every start-up failure of the toolkit ends the process
// with one line on standard error and status 1.
void RunWindow(const std::function<void()>& startProgram);

// Ends the process at once: removes our temporary files, closes the sound device, exits.
[[noreturn]] void EndNow(int status);
// Ends the process with one line and status 1: a thread it cannot work without did not start.
[[noreturn]] void EndWithoutThread();

}  // namespace platform::desktop

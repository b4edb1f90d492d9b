// The window thread's side of the desktop backend. The Request* calls may come from any thread;
// the window picks them up on its next tick.
#pragma once

#include <string>

#include "platform/fonts.h"

namespace platform::desktop {

void RequestTitle(const std::string& title);
// A loaded font to draw with; `font.handle` kBuiltinFont brings the built-in font back.
void RequestFont(const FontInfo& font);
void RequestRedraw();

// The window's X id once it exists, else 0.
unsigned long MainWindowId();

// Creates the window and runs its loop; returns only if the loop ends.
void RunWindow();

// Ends the process at once: removes our temporary files, closes the sound device, exits.
[[noreturn]] void EndNow(int status);

}  // namespace platform::desktop

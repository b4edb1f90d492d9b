// A small modal message window of our own for fatal errors.
#pragma once

#include <string>

namespace platform::desktop {

// Shows `text` in a window titled `caption` above `parent` (an X window id, or 0) and waits
// until it is dismissed by a key, a click or the window manager. Returns false at once when
// there is no display to show it on.
bool ShowMessageBox(const std::string& caption, const std::string& text, unsigned long parent);

}  // namespace platform::desktop

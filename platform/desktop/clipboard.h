// The X11 CLIPBOARD selection as plain text, over a private connection served by a thread of its
// own. The program's texts are bytes; towards other programs they count as Latin-1 (latin1.h), so
// UTF-8 text read from the clipboard becomes Latin-1 and our text is offered as UTF-8 and as
// Latin-1 STRING.
#pragma once

#include <string>

namespace platform::desktop {

// The clipboard's text; empty when nobody owns it, it holds no text, or the owner does not
// answer in time.
std::string ReadX11Clipboard();
// Takes the clipboard with `text`; a failure is silent.
void WriteX11Clipboard(const std::string& text);

}  // namespace platform::desktop

// The program's main routine, run by the platform on the program thread.
#pragma once

namespace console {

// Prepares the window and the shared state, shows the banner, runs the dialogue and ends the
// program through the closing prompt. Never returns.
[[noreturn]] void ConsoleMain();

}  // namespace console

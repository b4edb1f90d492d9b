// The desktop program: the real backend behind the platform seam and the window that shows the
// text screen.
#pragma once

namespace platform::desktop {

// Installs the desktop backend, opens the window, then starts `programMain` on a program thread
// of its own and runs the window on the calling thread until the program ends (the process
// exits from inside). Without a display, or when the window cannot be made, it ends with one
// line on standard error and status 1.
int RunDesktopProgram(void (*programMain)());

}  // namespace platform::desktop

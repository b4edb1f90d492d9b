// The desktop program: the real backend behind the platform seam and the window that shows the
// text screen.
#pragma once

namespace platform::desktop {

// Installs the desktop backend, starts `programMain` on a program thread of its own and runs the
// window on the calling thread until the program ends (the process exits from inside). Returns
// a failure status at once, after one line on standard error, when there is no display.
int RunDesktopProgram(void (*programMain)());

}  // namespace platform::desktop

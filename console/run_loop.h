// The console dialogue: one request per cycle until ESC at the mode prompt.
#pragma once

namespace console {

// Entered once, after the banner; returns only when the user presses ESC at the mode prompt.
void RunLoop();

}  // namespace console

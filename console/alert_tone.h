// The short warning tone of the dialogue. Program thread.
#pragma once

namespace console {

// One eighth-note C of octave 2 at 25 % volume; returns at once while the tone plays.
void AlertTone();

}  // namespace console

// The previous request's messages, shown at the start of every cycle of the dialogue.
#pragma once

namespace console {

// Prints WarningMessage, then ErrorMessage in light red, each wrapped to lines of at most 77
// characters with the further lines indented by three blanks; then empties both and the mode.
// Prints nothing at all when both are empty.
void MessageArea();

}  // namespace console

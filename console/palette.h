// The dialogue's colours, by what they show.
#pragma once

#include "platform/pc_codes.h"

namespace console {

constexpr int kAnswerColour = platform::colour::kCyan;       // what the user types
constexpr int kHintColour = platform::colour::kBrown;        // hint lines above a prompt
constexpr int kTextColour = platform::colour::kLightGrey;    // prompts, results, the banner's text
constexpr int kDimColour = platform::colour::kDarkGrey;      // placeholders, "ESC = Quit"
constexpr int kChoiceColour = platform::colour::kLightBlue;  // the letters a prompt accepts
constexpr int kErrorColour = platform::colour::kLightRed;    // errors, progress, the paste question

}  // namespace console

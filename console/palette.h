// The dialogue's colours, by what they show (numbers of the standard 16-colour text palette).
#pragma once

namespace console {

constexpr int kAnswerColour = 3;  // cyan: what the user types
constexpr int kHintColour = 6;    // brown: hint lines above a prompt
constexpr int kTextColour = 7;    // light grey: prompts and results
constexpr int kDimColour = 8;     // dark grey: placeholders, "ESC = Quit"
constexpr int kChoiceColour = 9;  // light blue: the letters a prompt accepts
constexpr int kErrorColour = 12;  // light red: errors, progress marks, the paste question

}  // namespace console

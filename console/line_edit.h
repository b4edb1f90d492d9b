// The one-line input editor every prompt reads its answer through. Program thread only.
#pragma once

#include <cstdint>
#include <string>

namespace console {

// Option bits of EditFlags; other bits are ignored.
constexpr std::int16_t kForceUpper = 1;  // typed letters a-z become A-Z
constexpr std::int16_t kShowHint = 2;   // StartText is a dimmed placeholder; the field starts empty
constexpr std::int16_t kMaskInput = 4;  // one "*" shown per character
constexpr std::int16_t kStopWhenFull =
    8;  // a full field ends the input ("MAX"); needs MaxLength > 0

// The name TerminatorSet returns when a full field ended the input.
constexpr const char* kFullFieldTerminator = "MAX";

// Edits one line starting at the cursor, in the current colour, until a key found in
// TerminatorSet ends it (characters or key names). Returns the text; TerminatorSet is set to the
// key that ended the input. The cursor is left in the field's row, no line end printed.
// MaxLength above 0 caps the field's width.
std::string LineEdit(const std::string& StartText, const std::string& RecallText,
                     std::string& TerminatorSet, std::int16_t EditFlags, std::int16_t MaxLength);

}  // namespace console

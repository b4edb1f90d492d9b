// The shapes of code page 437: which Unicode character each byte is drawn as.
#pragma once

#include <cstdint>

namespace platform::desktop {

// Code 0 is a blank; 1 to 31 and 127 are the symbol shapes, not control codes.
char32_t Cp437ToUnicode(std::uint8_t byte);

}  // namespace platform::desktop

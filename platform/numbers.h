// Numbers as text, in the runtime's classic forms.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// One blank before a value of 0 or more, a minus sign before a negative one.
std::string IntegerText(std::int64_t value);
inline std::string IntegerText16(std::int16_t value) {
    return IntegerText(value);
}
// Upper-case digits without leading zeros; a negative value gives its 16-digit two's complement.
std::string HexText(std::int64_t value);
// The runtime's real-number text: leading blank (or minus), no zero before the point, at most 16
// significant digits (15 when the 16th would be a 9), exponent form with the letter D.
std::string RealText(double value);

}  // namespace platform

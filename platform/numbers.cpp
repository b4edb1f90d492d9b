#include "platform/numbers.h"

namespace platform {

std::string IntegerText(std::int64_t value) {
    std::string digits = std::to_string(value);
    if (value >= 0)
        digits.insert(digits.begin(), ' ');  // the place of the sign
    return digits;
}

std::string HexText(std::int64_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    auto bits = static_cast<std::uint64_t>(value);
    if (bits == 0)
        return "0";
    std::string out;
    while (bits != 0) {
        out.insert(out.begin(), kDigits[bits & 15U]);
        bits >>= 4;
    }
    return out;
}

}  // namespace platform

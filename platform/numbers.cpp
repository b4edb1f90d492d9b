#include "platform/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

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

namespace {

struct Decimal {
    std::string digits;  // significant digits, no trailing zeros, at least one
    int exponent = 0;    // of the first digit
};

Decimal Round(double magnitude, int significant) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", significant - 1, magnitude);
    Decimal d;
    const std::string s = text;
    const auto e = s.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] != '.')
            d.digits += s[i];
    }
    d.exponent = std::atoi(s.c_str() + e + 1);
    return d;
}

}  // namespace

// The value is rounded to 16 significant digits; when the 16th digit of that rounding is a 9
// it is rounded to 15 instead, so that 0.1 + 0.2 or 1 - 2^-53 show as the short number they
// stand for. Trailing zeros are dropped. With the decimal exponent E (scientific form
// d.ddd x 10^E) and n significant digits, the exponent form "d.dddD+EE" is used when E is 16
// or more, or when E - n is below -17 (the plain form would need more than 16 decimals);
// a single digit has no point in the exponent form ("1D+16").
std::string RealText(double value) {
    if (std::isnan(value))
        return " NaN";
    if (std::isinf(value))
        return value > 0 ? " Inf" : "-Inf";
    const std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
    if (value == 0)
        return " 0";

    Decimal d = Round(std::fabs(value), 16);
    if (d.digits.size() >= 16 && d.digits[15] == '9')
        d = Round(std::fabs(value), 15);
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();

    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    std::string out = sign;
    if (e >= 16 || e - n < -17) {
        out += d.digits[0];
        if (n > 1)
            out.append(".").append(d.digits, 1);
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "D%c%02d", e < 0 ? '-' : '+', std::abs(e));
        return out + exponent;
    }
    if (e < 0)
        return out + "." + std::string(static_cast<std::size_t>(-e - 1), '0') + d.digits;
    const auto whole = static_cast<std::size_t>(e + 1);
    if (d.digits.size() <= whole)
        return out + d.digits + std::string(whole - d.digits.size(), '0');
    return out + d.digits.substr(0, whole) + "." + d.digits.substr(whole);
}

}  // namespace platform

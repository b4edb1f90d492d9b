#include "cipher/text_helpers.h"

#include <cstdint>

#include "platform/numbers.h"
#include "platform/texts.h"

namespace cipher {

std::string Hex2(std::int64_t value) {
    return PadLeft(platform::HexText(value), "0", 2);
}
std::string Hex4(std::int64_t value) {
    return PadLeft(platform::HexText(value), "0", 4);
}
std::string Hex8(std::int64_t value) {
    return PadLeft(platform::HexText(value), "0", 8);
}

std::string BinaryDigits(std::int64_t value, std::int16_t count) {
    std::int16_t digits = count;
    if (digits < 0 || digits > 64)
        digits = 64;
    std::string text;
    std::uint64_t mask = 1;
    for (std::int16_t i = 0; i < digits; ++i) {
        text.insert(text.begin(), (static_cast<std::uint64_t>(value) & mask) != 0 ? '1' : '0');
        mask <<= 1;
    }
    return text;
}

std::string NumText(std::int64_t value) {
    return platform::TrimLeft(platform::IntegerText(value));
}

// With an empty pad text there is nothing to fill with, so the text stays as it is.
std::string PadRight(const std::string& text, const std::string& pad, std::int16_t length) {
    if (static_cast<std::int64_t>(text.size()) >= length || pad.empty())
        return text;
    return platform::LeftPart(text + platform::RepeatChar(length, platform::CodeOfChar(pad)),
                              length);
}

std::string PadLeft(const std::string& text, const std::string& pad, std::int16_t length) {
    if (static_cast<std::int64_t>(text.size()) >= length || pad.empty())
        return text;
    return platform::RightPart(platform::RepeatChar(length, platform::CodeOfChar(pad)) + text,
                               length);
}

std::string TrimSpaces(const std::string& text) {
    return platform::TrimLeft(platform::TrimRight(text));
}

namespace {
bool IsWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

std::string TrimWhitespace(const std::string& text) {
    std::string out = TrimSpaces(text);
    bool removed = true;
    while (!out.empty() && removed) {
        removed = false;
        if (IsWhitespace(out.front())) {
            out.erase(0, 1);
            removed = true;
        }
        if (!out.empty() && IsWhitespace(out.back())) {
            out.pop_back();
            removed = true;
        }
    }
    return out;
}

// Any length reverses; the callers never pass more than a file name or a screen line.
std::string ReverseText(const std::string& text) {
    return std::string(text.rbegin(), text.rend());
}

namespace {

// The last occurrence is the first one in the reversed texts. A position that a 16-bit result
// cannot hold (a text past 32767 characters) is reported as not found.
std::int16_t LastIn(const std::string& text, const std::string& search, std::int16_t start) {
    const std::string part = start > 0 ? platform::MidPart(text, start) : text;
    const std::int64_t p = platform::FindPosition(ReverseText(part), ReverseText(search), 1);
    if (p <= 0)
        return 0;
    const std::int64_t at =
        static_cast<std::int64_t>(part.size()) - p - static_cast<std::int64_t>(search.size()) + 2;
    return at > INT16_MAX ? std::int16_t{0} : static_cast<std::int16_t>(at);
}

}  // namespace

std::int16_t LastPosition(const std::string& text, const std::string& search, std::int16_t start) {
    return LastIn(text, search, start);
}

std::int16_t LastPositionNoCase(const std::string& text, const std::string& search,
                                std::int16_t start) {
    return LastIn(platform::UpperCase(text), platform::UpperCase(search), start);
}

}  // namespace cipher

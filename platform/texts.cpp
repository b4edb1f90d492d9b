/*
 * Each operation works on raw bytes and clamps positions and counts instead of failing: a start
 * below 1 counts as 1, a count below 1 gives an empty text, and anything past the end is cut to
 * the text's length.
 */
#include "platform/texts.h"

#include <algorithm>

namespace platform {

std::string UpperCase(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string TrimLeft(const std::string& text) {
    // An empty or all-blank text has no non-blank byte, so npos gives an empty result.
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimRight(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    // last + 1 is the length up to the last non-blank: "ab  " has last 1 and gives "ab".
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

namespace {
// Negatives are caught before the cast, so they never wrap into a huge size_t.
std::size_t Clamp(std::int64_t n, std::size_t limit) {
    if (n <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(n), limit);
}
}  // namespace

std::string LeftPart(const std::string& text, std::int64_t count) {
    return text.substr(0, Clamp(count, text.size()));
}

std::string RightPart(const std::string& text, std::int64_t count) {
    const std::size_t n = Clamp(count, text.size());
    // n never exceeds the size, so the start cannot underflow: "hello" with count 3 starts at 2,
    // giving "llo".
    return text.substr(text.size() - n);
}

std::string MidPart(const std::string& text, std::int64_t start) {
    if (start < 1)
        start = 1;
    // start is at least 1 here, so the unsigned cast is exact; "abc" with start 3 gives "c", with
    // start 4 nothing.
    if (static_cast<std::uint64_t>(start) > text.size())
        return {};
    return text.substr(static_cast<std::size_t>(start - 1));
}

std::string MidPart(const std::string& text, std::int64_t start, std::int64_t count) {
    // MidPart("hello", 2, 3) takes "ello", then its first 3 bytes, "ell".
    return LeftPart(MidPart(text, start), count);
}

std::int64_t FindPosition(const std::string& text, const std::string& search, std::int64_t start) {
    // Only here does an empty search give 0; ("abc", "", 2) finds index 1 and returns 2, but a
    // start past the end still gives 0.
    if (text.empty())
        return 0;
    if (start < 1)
        start = 1;
    if (static_cast<std::uint64_t>(start) > text.size())
        return 0;
    const auto at = text.find(search, static_cast<std::size_t>(start - 1));
    // The 0-based index becomes 1-based: ("abcabc", "c", 4) searches from index 3 and returns 6.
    return at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

std::string CharFromCode(int code) {
    // Only the low byte is kept: 321 gives 65, and -1 gives 255.
    return std::string(1, static_cast<char>(code & 255));
}

int CodeOfChar(const std::string& text) {
    // Through unsigned char, bytes above 127 give 128 to 255, not negatives.
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

std::string Spaces(std::int64_t count) {
    return RepeatChar(count, ' ');
}

std::string RepeatChar(std::int64_t count, int code) {
    if (count < 1)
        return {};
    return std::string(static_cast<std::size_t>(count), static_cast<char>(code & 255));
}

bool TextEqual(const std::string& a, const std::string& b) {
    return a == b;
}

int TextOrder(const std::string& a, const std::string& b) {
    // std::string::compare uses char_traits<char>, which compares as unsigned char.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string FixedWidthText(const std::string& text, std::int64_t width) {
    // A negative width gives an empty text; "abc" becomes "abc  " at width 5 and "ab" at width 2.
    const std::size_t w = width < 0 ? 0 : static_cast<std::size_t>(width);
    std::string out = text.substr(0, std::min(w, text.size()));
    out.resize(w, ' ');
    return out;
}

}  // namespace platform

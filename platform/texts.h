// Text operations of the console runtime. A text is a byte string; positions are 1-based and
// counts are clamped, so none of these ever fails.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

std::string UpperCase(const std::string& text);  // a-z only
std::string TrimLeft(const std::string& text);   // blanks (32) only
std::string TrimRight(const std::string& text);  // blanks (32) only
std::string LeftPart(const std::string& text, std::int64_t count);
std::string RightPart(const std::string& text, std::int64_t count);
std::string MidPart(const std::string& text, std::int64_t start);  // start to the end
std::string MidPart(const std::string& text, std::int64_t start, std::int64_t count);
// First byte-exact occurrence, searching from 1-based `start`; 0 if none or `text` is empty;
// an empty search text in a non-empty text gives `start`.
std::int64_t FindPosition(const std::string& text, const std::string& search,
                          std::int64_t start = 1);
std::string CharFromCode(int code);       // the one-byte text of code & 255
int CodeOfChar(const std::string& text);  // code of the first byte, 0 for an empty text
std::string Spaces(std::int64_t count);   // none for a count below 1
std::string RepeatChar(std::int64_t count, int code);
bool TextEqual(const std::string& a, const std::string& b);
// Unsigned byte order, a prefix first: negative, 0 or positive.
int TextOrder(const std::string& a, const std::string& b);
// Blank-filled to `width`, or cut to its first `width` bytes.
std::string FixedWidthText(const std::string& text, std::int64_t width);

}  // namespace platform

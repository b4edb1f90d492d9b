// Small text and number helpers shared by the engine and the front end.
#pragma once

#include <cstdint>
#include <string>

namespace cipher {

// Hex text of value, left-padded with zeros to at least two digits; longer text stays whole.
std::string Hex2(std::int64_t value);
std::string Hex4(std::int64_t value);
std::string Hex8(std::int64_t value);
// The low count bits, most significant first; a count outside 0 to 64 gives 64 digits.
std::string BinaryDigits(std::int64_t value, std::int16_t count);
std::string NumText(std::int64_t value);
std::string PadRight(const std::string& text, const std::string& pad, std::int16_t length);
std::string PadLeft(const std::string& text, const std::string& pad, std::int16_t length);
std::string TrimSpaces(const std::string& text);
std::string TrimWhitespace(const std::string& text);
std::string ReverseText(const std::string& text);
// Position of the last occurrence of search; 0 when there is none or when it lies past 32767.
std::int16_t LastPosition(const std::string& text, const std::string& search, std::int16_t start);
std::int16_t LastPositionNoCase(const std::string& text, const std::string& search,
                                std::int16_t start);

}  // namespace cipher

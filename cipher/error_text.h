#pragma once

#include <cstdint>
#include <string>

namespace cipher {

// "Err #53: File not found (File not in current directory or path given.)"; the prefix only
// when `withNumber` is not 0.
std::string ErrorText(std::int16_t number, std::int16_t withNumber);

}  // namespace cipher

#pragma once

#include <cstdint>
#include <string>

namespace cipher {

// One request: mode "E" or "D", the key as typed, the data file and the output file. Returns -1
// when the output file has been written, 0 on failure (text in ErrorMessage).
std::int16_t ProcessCypher(const std::string& Mode, const std::string& KeyIn,
                           const std::string& DataFile, const std::string& OutFile);

}  // namespace cipher

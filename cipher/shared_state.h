// State shared by the engine and the console front end for the life of the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace cipher {

extern std::string ErrorMessage;    // failure text of the last request
extern std::string WarningMessage;  // warnings of the last request
extern std::int16_t DebugMode;      // diagnostic log on when not 0

extern std::array<std::uint32_t, 32> BitValue;    // 2^0 .. 2^31
extern std::array<std::string, 8> OperatorNames;  // by operator code
extern std::array<std::string, 8> OperandNames;   // by operand-selector code

// Fills BitValue, OperatorNames and OperandNames as start-up does.
void FillSharedTables();
// Whether FillSharedTables has run: the runs divide by BitValue.
bool SharedTablesFilled();

}  // namespace cipher

/*
 * Holds the program-wide messages, debug flag and lookup tables, and fills the tables at start-up.
 * SharedTablesFilled tells a run whether filling has happened.
 */
#include "cipher/shared_state.h"

#include <algorithm>

namespace cipher {

std::string ErrorMessage;
std::string WarningMessage;
std::int16_t DebugMode = 0;

std::array<std::uint32_t, 32> BitValue{};
std::array<std::string, 8> OperatorNames;
std::array<std::string, 8> OperandNames;

void FillSharedTables() {
    // A signed doubling value whose last step wraps; the wrapped 0 is never stored.
    std::uint32_t doubling = 1;
    // Each entry is 2^i, for example BitValue[4] = 16.
    for (std::size_t i = 0; i < BitValue.size(); ++i) {
        BitValue[i] = doubling;
        doubling <<= 1;
    }
    OperatorNames = {"ADD", "COMPLEMENT",  "SUBTRACT", "NEGATE",
                     "XOR", "ROTATE LEFT", "SWAP",     "ROTATE RIGHT"};
    OperandNames = {"NYBBLE HI",     "NYBBLE LO",   "BOTH UNYBBLES", "BYTE",
                    "UNSIGNED WORD", "SIGNED WORD", "UNSIGNED LONG", "SIGNED LONG"};
}

bool SharedTablesFilled() {
    // BitValue starts all zero, so any zero entry means FillSharedTables has not run yet.
    return std::all_of(BitValue.begin(), BitValue.end(), [](std::uint32_t v) { return v != 0; });
}

}  // namespace cipher

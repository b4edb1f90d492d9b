// The fixed starting values of the key schedule.
//
// Changing any of these four values breaks every file already encrypted: such a file then
// decrypts only with a build that still carries the old values. Encryption and decryption read
// them from here alone.
#pragma once

#include <cstdint>

namespace cipher {

// Chain values of the operator and selector derivations. At most 32741, so that a key
// character's alphabet position (up to 27) plus the value minus one stays within 16 bits.
inline constexpr std::int16_t kOperatorChainStart = 173;
inline constexpr std::int16_t kOperandChainStart = 2819;

// The offset chain: the step from one start offset to the next, and the first start offset.
// Kept small so that they hardly move the length up to which the chain fits 32 bits.
inline constexpr std::int32_t kOffsetStepStart = 97;
inline constexpr std::int32_t kFirstOffset = 41;

}  // namespace cipher

#include "cipher/operations_list.h"

#include "cipher/cipher_constants.h"
#include "platform/texts.h"

namespace cipher {

namespace {

const std::string kKeyAlphabet = " ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

OperationsList BuildOperationsList(const std::string& Key, std::int32_t DataLen) {
    OperationsList list;
    const auto KeyLen = static_cast<std::int64_t>(Key.size());
    if (KeyLen < 1 || DataLen < 1)
        return list;  // never asked for: the key and data are checked first
    list.reserve(static_cast<std::size_t>(KeyLen));

    // The character at 0-based position k, the key repeating past its end.
    auto charAt = [&](std::int64_t k) { return platform::MidPart(Key, k % KeyLen + 1, 1); };
    auto position = [&](std::int64_t k) {
        return static_cast<std::int16_t>(platform::FindPosition(kKeyAlphabet, charAt(k)));
    };

    std::int16_t OperatorSeed = kOperatorChainStart;
    std::int16_t OperandSeed = kOperandChainStart;
    // The offset chain is summed in 64 bits: in 32 bits a long key over a large data set would
    // wrap to negative offsets and a run that never ends. Wherever the 32-bit sums fit, the
    // offsets are the same.
    std::int64_t OffsetStep = kOffsetStepStart;
    std::int64_t NextOffset = kFirstOffset;
    std::uint16_t ValueAccumulator = 0;

    for (std::int64_t i = 0; i < KeyLen; ++i) {
        // Each chain keeps the low 8 bits of the sum before it is reduced to a code.
        auto KeyOperator = static_cast<std::int16_t>(position(i) + OperatorSeed - 1);
        OperatorSeed = static_cast<std::int16_t>(KeyOperator & 255);
        KeyOperator = static_cast<std::int16_t>(KeyOperator % 8);

        auto KeyOperand = static_cast<std::int16_t>(position(i + 1) + OperandSeed - 1);
        OperandSeed = static_cast<std::int16_t>(KeyOperand & 255);
        KeyOperand = static_cast<std::int16_t>(KeyOperand % 8);

        // The byte chain runs on from one entry into the next.
        std::int64_t OpValue = 0;
        for (std::int64_t n = 1; n <= 4; ++n) {
            const int code = platform::CodeOfChar(charAt(i + 1 + n));
            const auto Bn = static_cast<std::uint16_t>((code + ValueAccumulator) & 255);
            ValueAccumulator = Bn;
            OpValue = OpValue * 256 + Bn;
        }

        list.push_back({KeyOperator, KeyOperand, OpValue, NextOffset, 1});

        NextOffset = NextOffset + OffsetStep;
        OffsetStep = NextOffset + 1;
        NextOffset = NextOffset % DataLen;
    }
    return list;
}

}  // namespace cipher

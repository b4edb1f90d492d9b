/*
 * Computes one operator's result on one data group. ApplyOperator switches on the operator code
 * and writes Result, and also Result2 from the second field set when the selector is kBothNybbles.
 * The rotations first fix a shift count from the operand value. They then join two parts made by
 * multiplying and dividing by powers of two from the shared BitValue table.
 */
#include "cipher/operators.h"

#include "cipher/shared_state.h"

namespace cipher {

namespace {

// The powers of two come from the shared table; every exponent used here lies in 1 to 31.
std::int64_t Pow2(std::int64_t exponent) {
    return static_cast<std::int64_t>(BitValue[static_cast<std::size_t>(exponent)]);
}

void RotateLeft(const OperandGroup& group, OperatorOutputs& out) {
    // Width from the shift mask: a mask of 3 gives 4 bits, 7 gives 8.
    const std::int64_t width = group.BitShiftMask + 1;
    const std::int64_t n = out.BitsToShift;
    out.DataMask = group.DataValueMask / Pow2(n);
    // The bits below the top n move up and the top n drop to the bottom. With a data mask of 15, n
    // 1 and data 9: DataMask 7, upper 2, lower 1, result 3.
    out.UpperValue = (group.OperandDataUns & out.DataMask) * Pow2(n);
    out.LowerValue = group.OperandDataUns / Pow2(width - n);
    out.Result = out.UpperValue | out.LowerValue;
    if (group.Opand == kBothNybbles) {
        // DataMask is computed once and reused, since both nybbles have the same width.
        out.UpperValue = (group.OperandDataUns2 & out.DataMask) * Pow2(n);
        out.LowerValue = group.OperandDataUns2 / Pow2(width - n);
        out.Result2 = out.UpperValue | out.LowerValue;
    }
}

void RotateRight(const OperandGroup& group, OperatorOutputs& out) {
    const std::int64_t width = group.BitShiftMask + 1;
    const std::int64_t n = out.BitsToShift;
    out.DataMask = group.DataValueMask / Pow2(width - n);
    // The mirror of RotateRight's counterpart: with a data mask of 15, n 1 and data 9: DataMask 1,
    // upper 8, lower 4, result 12.
    out.UpperValue = (group.OperandDataUns & out.DataMask) * Pow2(width - n);
    out.LowerValue = group.OperandDataUns / Pow2(n);
    out.Result = out.UpperValue | out.LowerValue;
    if (group.Opand == kBothNybbles) {
        out.UpperValue = (group.OperandDataUns2 & out.DataMask) * Pow2(width - n);
        out.LowerValue = group.OperandDataUns2 / Pow2(n);
        out.Result2 = out.UpperValue | out.LowerValue;
    }
}

// Both rotations take their count from the operand value alone, never 0.
void SetRotationCount(const OperandGroup& group, OperatorOutputs& out) {
    // Masking keeps the count below the width, and 0 becomes 1, so both exponents n and width - n
    // stay at least 1.
    out.BitsToShift = static_cast<std::int16_t>(group.OperandValueUns & group.BitShiftMask);
    if (out.BitsToShift == 0)
        out.BitsToShift = 1;
}

// The halves follow the selector: 2-bit halves of a nybble, nybbles of a byte, bytes of a
// word, 16-bit halves of a long.
std::int64_t SwapHalves(std::int16_t opand, std::int64_t x) {
    // These starting values serve the three nybble selectors.
    std::int64_t half = 2;
    std::int64_t upperMask = 12;
    std::int64_t lowerMask = 3;
    if (opand == kByte) {
        half = 4;
        upperMask = 240;
        lowerMask = 15;
    } else if (opand == kUnsignedWord || opand == kSignedWord) {
        half = 8;
        upperMask = 65280;
        lowerMask = 255;
    } else if (opand == kUnsignedLong || opand == kSignedLong) {
        half = 16;
        upperMask = 4294901760;
        lowerMask = 65535;
    }
    // For the byte 171: (171 & 240) / 16 = 10, low part 11, result 11 * 16 + 10 = 186.
    const std::int64_t swapHigh = (x & upperMask) / Pow2(half);
    const std::int64_t swapLow = x & lowerMask;
    return swapLow * Pow2(half) + swapHigh;
}

}  // namespace

void ApplyOperator(std::int16_t Oper, const OperandGroup& group, OperatorOutputs& out) {
    const bool both = group.Opand == kBothNybbles;
    switch (Oper) {
        case kAdd:
            // ADD, SUBTRACT and NEGATE use the signed data and operand; the result is not reduced
            // to the field's width here.
            out.Result = group.OperandData + group.OperandValue;
            if (both)
                out.Result2 = group.OperandData2 + group.OperandValue2;
            break;
        case kComplement:
            out.Result = ~group.OperandDataUns;
            if (both)
                out.Result2 = ~group.OperandDataUns2;
            break;
        case kSubtract:
            out.Result = group.OperandData - group.OperandValue;
            if (both)
                out.Result2 = group.OperandData2 - group.OperandValue2;
            break;
        case kNegate:
            out.Result = -group.OperandData;
            if (both)
                out.Result2 = -group.OperandData2;
            break;
        case kXor:
            out.Result = group.OperandDataUns ^ group.OperandValueUns;
            if (both)
                out.Result2 = group.OperandDataUns2 ^ group.OperandValueUns2;
            break;
        case kRotateLeft:
            SetRotationCount(group, out);
            RotateLeft(group, out);
            break;
        case kSwap:
            out.Result = SwapHalves(group.Opand, group.OperandDataUns);
            if (both)
                out.Result2 = SwapHalves(group.Opand, group.OperandDataUns2);
            break;
        case kRotateRight:
            SetRotationCount(group, out);
            RotateRight(group, out);
            break;
        default:
            // Codes outside 0-7 never come from a run; leave every output as it was.
            break;
    }
}

}  // namespace cipher

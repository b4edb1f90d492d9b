// The eight operators on one data group.
#pragma once

#include <cstdint>

namespace cipher {

enum Operator : std::int16_t {
    kAdd = 0,
    kComplement = 1,
    kSubtract = 2,
    kNegate = 3,
    kXor = 4,
    kRotateLeft = 5,
    kSwap = 6,
    kRotateRight = 7,
};

enum Selector : std::int16_t {
    kNybbleHi = 0,
    kNybbleLo = 1,
    kBothNybbles = 2,
    kByte = 3,
    kUnsignedWord = 4,
    kSignedWord = 5,
    kUnsignedLong = 6,
    kSignedLong = 7,
};

struct OperandGroup {
    std::int16_t Opand = 0;
    std::int16_t DataSize = 1;
    std::int64_t BitShiftMask = 0;
    std::int64_t DataValueMask = 0;
    std::int64_t OperandValueUns = 0;
    std::int64_t OperandValue = 0;
    std::int64_t OperandDataUns = 0;
    std::int64_t OperandData = 0;
    std::int64_t OperandValueUns2 = 0;
    std::int64_t OperandValue2 = 0;
    std::int64_t OperandDataUns2 = 0;
    std::int64_t OperandData2 = 0;
};

// Outputs of ApplyOperator. They last from group to group: an output the applied operator does
// not set keeps its value.
struct OperatorOutputs {
    std::int64_t Result = 0;
    std::int64_t Result2 = 0;
    std::int16_t BitsToShift = 0;
    std::int64_t DataMask = 0;
    std::int64_t UpperValue = 0;
    std::int64_t LowerValue = 0;
};

void ApplyOperator(std::int16_t Oper, const OperandGroup& group, OperatorOutputs& out);

// The operator that undoes `oper` (ADD/SUBTRACT and the rotations swap; the rest are their own).
constexpr std::int16_t InverseOperator(std::int16_t oper) {
    switch (oper) {
        case kAdd:
            return kSubtract;
        case kSubtract:
            return kAdd;
        case kRotateLeft:
            return kRotateRight;
        case kRotateRight:
            return kRotateLeft;
        default:
            return oper;
    }
}

}  // namespace cipher

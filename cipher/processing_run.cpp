/*
 * Applies one operations-list entry to the whole data set in place. Starting at the entry's
 * offset, it walks the bytes in groups sized by the operand selector, reads each group into an
 * OperandGroup, applies the chosen operator through ApplyOperator, and writes the result back
 * reduced to the group's width. Both key codes advance after every group. All working values live
 * in one RunState, which an optional trace callback sees at five points per group.
 */
#include "cipher/processing_run.h"

#include <limits>

#include "cipher/shared_state.h"

namespace cipher {

// These bounds keep later steps in range: DataLen fits the int32 used for every modulo, the codes
// index eight-entry tables, and OpValue fits 32 bits, so the long selectors can take it whole.
bool IsValidRun(const OperationEntry& entry, std::int64_t DataLen) {
    if (DataLen < 1 || DataLen > std::numeric_limits<std::int32_t>::max())
        return false;
    if (entry.DatasetOffset < 0 || entry.DatasetOffset > std::numeric_limits<std::int32_t>::max())
        return false;
    if (entry.Direction != 1)
        return false;
    if (entry.KeyOperator < 0 || entry.KeyOperator > 7)
        return false;
    if (entry.KeyOperand < 0 || entry.KeyOperand > 7)
        return false;
    if (entry.OpValue < 0 || entry.OpValue > 4294967295)
        return false;
    return SharedTablesFilled();
}

namespace {

// Field width in bits by selector.
constexpr std::int64_t kWidth[8] = {4, 4, 4, 8, 16, 16, 32, 32};
// Bytes a group consumes, by selector: one for the nybble and byte selectors, two for words, four
// for longs; DataIdx and DataCnt advance by this.
constexpr std::int16_t kDataSize[8] = {1, 1, 1, 1, 2, 2, 4, 4};

std::int64_t Pow2(std::size_t exponent) {
    return static_cast<std::int64_t>(BitValue[exponent]);
}

// Byte k of the group that starts at DataIdx; a group near the end continues at position 0.
std::size_t BytePosition(const RunState& s, std::int64_t k, std::int32_t DataLen) {
    // With DataLen 5, DataIdx 4 and k 2, the byte is at (4 + 2) % 5 = 1.
    return static_cast<std::size_t>((s.DataIdx + k * s.Direction) % DataLen);
}

// A value read as a w-bit two's-complement number.
std::int64_t Signed(std::int64_t value, std::int64_t width) {
    const std::int64_t top = std::int64_t{1} << width;
    // For width 16, top is 65536, and 40000 exceeds 32767, so it reads as 40000 - 65536 = -25536.
    return value > top / 2 - 1 ? value - top : value;
}

void SetUpOperands(RunState& s, const std::uint8_t* Dataset, std::int32_t DataLen) {
    OperandGroup& g = s.Group;
    const std::int16_t opand = g.Opand;
    const std::int64_t width = kWidth[opand];
    g.DataSize = kDataSize[opand];
    g.BitShiftMask = width - 1;
    g.DataValueMask = (std::int64_t{1} << width) - 1;

    const std::int64_t byte0 = Dataset[BytePosition(s, 0, DataLen)];
    std::int64_t value = 0;
    std::int64_t data = 0;
    switch (opand) {
        case kNybbleHi:
        case kBothNybbles:
            // The high nybble goes to the primary operands; in the both-nybbles case the low
            // nybble fills the second set, so OpValue 0xA7 gives value 0xA and OperandValue2 0x7.
            value = (s.OpValue & 240) / Pow2(4);
            data = (byte0 & 240) / Pow2(4);
            // The single-nybble selectors keep the whole byte so that WriteBack can restore the
            // nybble they leave unchanged.
            if (opand == kNybbleHi) {
                s.OrigByte = static_cast<std::uint16_t>(byte0);
            } else {
                g.OperandValue2 = s.OpValue & 15;
                g.OperandData2 = byte0 & 15;
                g.OperandValueUns2 = g.OperandValue2;
                g.OperandDataUns2 = g.OperandData2;
            }
            break;
        case kNybbleLo:
            value = s.OpValue & 15;
            data = byte0 & 15;
            s.OrigByte = static_cast<std::uint16_t>(byte0);
            break;
        case kByte:
            value = s.OpValue & 255;
            data = byte0;
            break;
        case kUnsignedWord:
        case kSignedWord:
            value = s.OpValue & 65535;
            // Multi-byte groups read big-endian, the first byte most significant; only the low 16
            // bits of OpValue take part.
            data = (byte0 << 8) + Dataset[BytePosition(s, 1, DataLen)];
            break;
        default:  // the two long selectors
            value = s.OpValue;
            data = (byte0 << 24) + (std::int64_t{Dataset[BytePosition(s, 1, DataLen)]} << 16) +
                   (std::int64_t{Dataset[BytePosition(s, 2, DataLen)]} << 8) +
                   Dataset[BytePosition(s, 3, DataLen)];
            break;
    }
    g.OperandValueUns = value;
    g.OperandDataUns = data;
    if (opand == kSignedWord || opand == kSignedLong) {
        value = Signed(value, width);
        data = Signed(data, width);
    }
    g.OperandValue = value;
    g.OperandData = data;
}

// The residue of a result modulo 2^width, as a number from 0 to 2^width - 1.
std::int64_t Reduce(std::int64_t result, std::int64_t width) {
    const std::int64_t top = std::int64_t{1} << width;
    if (result < 0)
        result += top;
    // Result -3 at width 4 becomes 13; result 300 at width 8 becomes 300 & 255 = 44.
    return result & (top - 1);
}

// The results are left reduced, as a trace after the write-back shows them.
void WriteBack(RunState& s, std::uint8_t* Dataset, std::int32_t DataLen) {
    const std::int16_t opand = s.Group.Opand;
    s.Outputs.Result = Reduce(s.Outputs.Result, kWidth[opand]);
    const std::int64_t r = s.Outputs.Result;
    auto put = [&](std::int64_t k, std::int64_t byte) {
        Dataset[BytePosition(s, k, DataLen)] = static_cast<std::uint8_t>(byte);
    };
    switch (opand) {
        case kNybbleHi:
            // Only the high nybble changes: OrigByte 0x3C with r 5 writes 0x5C.
            put(0, (s.OrigByte & 15) + r * Pow2(4));
            break;
        case kNybbleLo:
            put(0, (s.OrigByte & 240) + r);
            break;
        case kBothNybbles:
            s.Outputs.Result2 = Reduce(s.Outputs.Result2, 4);
            put(0, r * Pow2(4) + s.Outputs.Result2);
            break;
        case kByte:
            put(0, r);
            break;
        case kUnsignedWord:
        case kSignedWord:
            put(0, r / Pow2(8));
            put(1, r & 255);
            break;
        default:
            put(0, (r >> 24) & 255);
            put(1, (r >> 16) & 255);
            put(2, (r >> 8) & 255);
            put(3, r & 255);
            break;
    }
}

// A traced run shows which values a group computed: those it leaves alone read -1 (no computed
// value is ever -1 at the trace point that shows it).
constexpr std::int64_t kNotComputed = -1;

void MarkSecondNybbleUnset(OperandGroup& g) {
    g.OperandValue2 = kNotComputed;
    g.OperandValueUns2 = kNotComputed;
    g.OperandData2 = kNotComputed;
    g.OperandDataUns2 = kNotComputed;
}

void MarkOperatorOutputsUnset(OperatorOutputs& o) {
    o.Result2 = kNotComputed;
    o.BitsToShift = kNotComputed;
    o.DataMask = kNotComputed;
    o.UpperValue = kNotComputed;
    o.LowerValue = kNotComputed;
}

}  // namespace

bool ApplyProcessingRunReference(const OperationEntry& entry, std::uint8_t* Dataset,
                                 std::int32_t DataLen, bool Decrypt, RunTrace trace,
                                 void* context) {
    if (Dataset == nullptr || !IsValidRun(entry, DataLen))
        return false;
    auto show = [&](RunPoint point, const RunState& state) {
        if (trace != nullptr)
            trace(point, state, Dataset, DataLen, context);
    };

    RunState s;
    s.KeyOperator = static_cast<std::int16_t>(entry.KeyOperator);
    s.KeyOperand = static_cast<std::int16_t>(entry.KeyOperand);
    s.OpValue = entry.OpValue;
    s.DatasetOffset = static_cast<std::int32_t>(entry.DatasetOffset);
    s.Direction = static_cast<std::int16_t>(entry.Direction);
    s.OrigOper = s.KeyOperator;
    // The first group starts at the offset wrapped into the data: offset 10 with DataLen 4 starts
    // at byte 2.
    s.DataIdx = s.DatasetOffset % DataLen;
    s.DataCnt = DataLen;
    show(RunPoint::kSetUp, s);
    // This is reduced after the set-up trace, so the trace shows the entry's offset; the loop's
    // end test compares against the reduced start.
    s.DatasetOffset = s.DatasetOffset % DataLen;

    do {
        // Near the end of the data a group shrinks to what is left.
        s.Group.Opand = s.KeyOperand;
        // A group never takes more bytes than DataCnt holds. With 3 bytes left, a long becomes the
        // unsigned word; with 1 left, it becomes the byte. The sizes therefore add up to exactly
        // DataLen.
        if (s.Group.Opand > 5 && s.DataCnt <= 3) {
            s.Group.Opand = s.DataCnt > 1 ? kUnsignedWord : kByte;
        } else if (s.Group.Opand > 3 && s.DataCnt <= 1) {
            s.Group.Opand = kByte;
        }
        show(RunPoint::kDowngraded, s);
        if (trace != nullptr)
            MarkSecondNybbleUnset(s.Group);

        SetUpOperands(s, Dataset, DataLen);
        show(RunPoint::kOperandsSet, s);

        // Only the operator is inverted for decryption; the key codes advance the same way in both
        // directions, so each group gets the same selector.
        s.Oper = Decrypt ? InverseOperator(s.KeyOperator) : s.KeyOperator;
        show(RunPoint::kOperatorChosen, s);
        if (trace != nullptr)
            MarkOperatorOutputsUnset(s.Outputs);

        ApplyOperator(s.Oper, s.Group, s.Outputs);
        WriteBack(s, Dataset, DataLen);
        show(RunPoint::kWrittenBack, s);

        // The group sizes sum to DataLen, so DataIdx first returns to the start after a full pass,
        // with each byte processed once.
        s.DataIdx = (s.DataIdx + s.Direction * s.Group.DataSize) % DataLen;
        s.DataCnt = s.DataCnt - s.Group.DataSize;
        s.KeyOperator = static_cast<std::int16_t>((s.KeyOperator + 1) % 8);
        s.KeyOperand = static_cast<std::int16_t>((s.KeyOperand + 1) % 8);
        // Once per eight groups the selector skips one, so 64 groups meet every pair once.
        if (s.KeyOperator == s.OrigOper) {
            // Starting at operator 2 and selector 5, after eight groups the operator is 2 again
            // and the selector, at 13 % 8 = 5, moves on to 6.
            s.KeyOperand = static_cast<std::int16_t>((s.KeyOperand + 1) % 8);
        }
    } while (s.DataIdx != s.DatasetOffset);
    return true;
}

bool ApplyProcessingRunReference(const OperationEntry& entry, std::uint8_t* Dataset,
                                 std::int32_t DataLen, bool Decrypt) {
    return ApplyProcessingRunReference(entry, Dataset, DataLen, Decrypt, nullptr, nullptr);
}

}  // namespace cipher

// One processing run: one operations-list entry applied to the whole data set, in place.
#pragma once

#include <cstdint>

#include "cipher/operations_list.h"
#include "cipher/operators.h"

namespace cipher {

// Whether an entry and length lie where a run is defined: DataLen >= 1, DatasetOffset 0 to
// 2^31-1, Direction 1, codes 0-7, OpValue 0 to 2^32-1; and the shared tables filled, since a
// run divides by BitValue.
bool IsValidRun(const OperationEntry& entry, std::int64_t DataLen);

// The reference form: the group steps one by one. Returns false, touching nothing, when the
// entry or length is not valid. Needs the shared tables filled (FillSharedTables).
bool ApplyProcessingRunReference(const OperationEntry& entry, std::uint8_t* Dataset,
                                 std::int32_t DataLen, bool Decrypt);

// The working values of a run as they stand at a trace point.
struct RunState {
    std::int16_t KeyOperator = 0;
    std::int16_t KeyOperand = 0;
    std::int64_t OpValue = 0;
    std::int32_t DatasetOffset = 0;  // the entry's offset; the start position once reduced
    std::int16_t Direction = 1;
    std::int16_t OrigOper = 0;
    std::int64_t DataIdx = 0;
    std::int32_t DataCnt = 0;
    std::int16_t Oper = 0;
    std::uint16_t OrigByte = 0;
    OperandGroup Group;
    OperatorOutputs Outputs;
};

// Where a run stops to show its values: after the set-up has set DataCnt (before the start
// offset is reduced), and in every group after the downgrade, the operand set-up, the choice
// of operator and the write-back.
enum class RunPoint : std::int16_t {
    kSetUp,
    kDowngraded,
    kOperandsSet,
    kOperatorChosen,
    kWrittenBack,
};

// Called at every trace point; it sees the data set as it stands there.
using RunTrace = void (*)(RunPoint point, const RunState& state, const std::uint8_t* Dataset,
                          std::int32_t DataLen, void* context);

// The reference form with a trace (for the diagnostic log and for tests); a null trace is
// the plain reference form. In a traced run the values that a group may leave alone read -1
// until it computes them: the second-nybble operands from the downgrade on, and Result2,
// BitsToShift, DataMask, UpperValue and LowerValue from the choice of operator on.
bool ApplyProcessingRunReference(const OperationEntry& entry, std::uint8_t* Dataset,
                                 std::int32_t DataLen, bool Decrypt, RunTrace trace, void* context);

}  // namespace cipher

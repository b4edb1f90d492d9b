// One processing run: one operations-list entry applied to the whole data set, in place.
#pragma once

#include <cstdint>

#include "cipher/operations_list.h"

namespace cipher {

// Whether an entry and length lie where a run is defined: DataLen >= 1, DatasetOffset 0 to
// 2^31-1, Direction 1, codes 0-7, OpValue 0 to 2^32-1.
bool IsValidRun(const OperationEntry& entry, std::int64_t DataLen);

// The reference form: the group steps one by one. Returns false, touching nothing, when the
// entry or length is not valid.
bool ApplyProcessingRunReference(const OperationEntry& entry, std::uint8_t* Dataset,
                                 std::int32_t DataLen, bool Decrypt);

}  // namespace cipher

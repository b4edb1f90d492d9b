// The key schedule: one entry per cleaned key character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cipher {

struct OperationEntry {
    std::int64_t KeyOperator = 0;
    std::int64_t KeyOperand = 0;
    std::int64_t OpValue = 0;
    std::int64_t DatasetOffset = 0;
    std::int64_t Direction = 1;
};

using OperationsList = std::vector<OperationEntry>;

// `Key`: spaces and A-Z only, no blank at either end, 1 or more characters; `DataLen` >= 1.
OperationsList BuildOperationsList(const std::string& Key, std::int32_t DataLen);

}  // namespace cipher

// The kernels: each applies a period plan to `periods` consecutive periods from `data` and
// touches no byte outside them. They give the same bytes; they differ only in the instructions
// they need. The block kernels need the plan's block tables (BlockTables::usable), the AVX-512
// one its own tables (Avx512Tables::usable).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/fast_run_plan.h"

namespace cipher::fastrun {

void RunPeriodsPortable(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods);
void RunPeriodsSsse3(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods);
void RunPeriodsAvx2(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods);
void RunPeriodsAvx512(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods);

}  // namespace cipher::fastrun

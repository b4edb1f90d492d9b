#include "cipher/fast_run_plan.h"

namespace cipher::fastrun {

void RunPeriodsAvx512(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods) {
    RunPeriodsPortable(plan, data, periods);
}

}  // namespace cipher::fastrun

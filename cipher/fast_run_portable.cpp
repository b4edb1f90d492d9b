/*
 * Runs the plan one group at a time with the scalar formula, 128 bytes per period, on any
 * processor.
 */
#include "cipher/fast_run_kernels.h"

namespace cipher::fastrun {

// Group by group, on any processor.
void RunPeriodsPortable(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods) {
    for (std::size_t p = 0; p < periods; ++p, data += kPeriodBytes) {
        for (const PlanGroup& g : plan.groups) {
            std::uint8_t* at = data + g.offset;
            StoreBig(at, g.size, ApplyLane(LoadBig(at, g.size), g.ops));
        }
    }
}

}  // namespace cipher::fastrun

// One run laid out relative to its start S (position r is byte (S + r) mod DataLen): whole
// periods from the start up to the physical end (plan 0); single groups across the physical
// wrap-around, and on until a group number that is a multiple of 8, so that the next plan's
// periods are whole blocks; whole periods again (plan 1); single groups to the end of the data,
// where the downgrade applies. Every period boundary of the two stretches and every boundary
// between single groups is a place where the run can be cut into pieces applied at different
// times.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cipher/fast_run.h"
#include "cipher/fast_run_plan.h"
#include "cipher/operations_list.h"

namespace cipher::fastrun {

struct SlowGroup {
    std::int64_t r;
    int size;
    LaneOps ops;
};

// The kernel for `path`, or the best one below it that the plan has tables for.
void RunKernel(RunPath path, const PeriodPlan& plan, std::uint8_t* data, std::size_t periods);

// One group on its own at position idx, continuing at 0 past the end of the data.
void ApplyGroupAt(std::uint8_t* data, std::int64_t len, std::int64_t idx, int size,
                  const LaneOps& ops);

struct RunLayout {
    std::int64_t len = 0;
    std::int64_t start = 0;
    std::int64_t aEnd = 0;                 // plan 0 periods: [0, aEnd)
    std::int64_t bStart = 0, bEnd = 0;     // plan 1 periods: [bStart, bEnd)
    std::vector<SlowGroup> slow;           // single groups: [aEnd, bStart) and [bEnd, len)
    std::unique_ptr<PeriodPlan> plans[2];  // made only for a stretch that is not empty

    // `entry` and `DataLen` must be valid (IsValidRun).
    RunLayout(const OperationEntry& entry, std::int64_t DataLen, bool Decrypt, RunPath path);

    // Position r (0 <= r < len) in the data set, without a division.
    std::int64_t PhysicalIndex(std::int64_t r) const {
        const std::int64_t at = start + r;
        return at >= len ? at - len : at;
    }
    std::uint8_t* Physical(std::uint8_t* Dataset, std::int64_t r) const {
        return Dataset + PhysicalIndex(r);
    }

    // The first place at or after r (0 to len) where the run can be cut.
    std::int64_t NextCut(std::int64_t r) const;
    // Applies the part of the run in [from, to), both places where it can be cut.
    void Apply(RunPath path, std::uint8_t* Dataset, std::int64_t from, std::int64_t to) const;

    // The same on positions counted from byte 0 of the data set, unwrapped: a cut and a piece
    // between two cuts, which may run on past the run's start.
    std::int64_t CutAt(std::int64_t x) const;
    void ApplyPiece(RunPath path, std::uint8_t* Dataset, std::int64_t x, std::int64_t y) const;
};

}  // namespace cipher::fastrun

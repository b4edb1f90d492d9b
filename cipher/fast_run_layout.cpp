/*
 * Splits one run into stretches of whole periods, each applied by a vector kernel through a period
 * plan, and single groups applied one at a time; it then applies any range between two cut points.
 * The constructor walks the groups in run order, where position r counts from the run's start. It
 * builds plan 0 and plan 1 and records every other group in slow with its lane operations already
 * made. NextCut and CutAt find the places where a piece may end, and Apply and ApplyPiece run the
 * kernels and single groups that fall inside a piece.
 */
#include "cipher/fast_run_layout.h"

#include <algorithm>

namespace cipher::fastrun {

// The groups around the wrap-around and at the end of the data.
void ApplyGroupAt(std::uint8_t* data, std::int64_t len, std::int64_t idx, int size,
                  const LaneOps& ops) {
    // Fast case: the whole group lies before the end of the data, so it is transformed in place as
    // one big-endian value of size bytes.
    if (idx + size <= len) {
        std::uint8_t* at = data + idx;
        StoreBig(at, size, ApplyLane(LoadBig(at, size), ops));
        return;
    }
    // Across the end of the data. idx < len, so a subtraction wraps: a division per byte
    // here cost a fifth of a megabyte's run.
    std::uint8_t bytes[4];
    // Example: with len 10, idx 8 and size 4, the bytes 8, 9, 0 and 1 are gathered here,
    // transformed as one value and scattered back.
    auto wrapped = [&](int k) {
        const std::int64_t at = idx + k;
        return at >= len ? at - len : at;
    };
    for (int k = 0; k < size; ++k)
        bytes[k] = data[wrapped(k)];
    StoreBig(bytes, size, ApplyLane(LoadBig(bytes, size), ops));
    for (int k = 0; k < size; ++k)
        data[wrapped(k)] = bytes[k];
}

RunLayout::RunLayout(const OperationEntry& entry, std::int64_t DataLen, bool Decrypt, RunPath path)
    : len(DataLen) {
    const bool blockTables = path == RunPath::Avx2 || path == RunPath::Ssse3;
    const int keyOperator = static_cast<int>(entry.KeyOperator);
    const int keyOperand = static_cast<int>(entry.KeyOperand);
    const auto opValue = static_cast<std::uint32_t>(entry.OpValue);
    // The offset modulo len is the physical byte at position 0. wrap is the first position that
    // maps to physical byte 0, so plan 0's periods never cross the end.
    start = entry.DatasetOffset % len;
    const std::int64_t wrap = len - start;
    // The constants of all 64 pairs, once, rather than per group of the plans and of the
    // single groups; not worth making for a data set too short for any period.
    LaneOpsTable table;
    const LaneOpsTable* shared = nullptr;
    if (len >= kPeriodBytes) {
        MakeLaneOpsTable(table, opValue);
        shared = &table;
    }
    std::int64_t r = 0;
    std::int64_t g = 0;
    auto stepOne = [&] {
        // The downgrade at the end of the data.
        int sel = SelectorOf(keyOperand, g);
        const std::int64_t left = len - r;
        // With 3 bytes left, a selector above kSignedWord becomes kUnsignedWord (2 bytes); with 1
        // byte left it becomes kByte, so no group passes position len.
        if (sel > kSignedWord && left <= 3) {
            sel = left > 1 ? kUnsignedWord : kByte;
        } else if (sel > kByte && left <= 1) {
            sel = kByte;
        }
        const int op = OperatorOf(keyOperator, g);
        const int oper = Decrypt ? InverseOperator(op) : op;
        const int size = GroupBytes(sel);
        slow.push_back(
            {r, size,
             shared != nullptr ? shared->ops[sel][oper] : MakeLaneOps(sel, oper, opValue)});
        r += size;
        ++g;
    };
    auto stepTo = [&](std::int64_t until) {
        while (r < until)
            stepOne();
    };
    const std::int64_t periodsA = wrap / kPeriodBytes;
    if (periodsA > 0) {
        plans[0] = std::make_unique<PeriodPlan>();
        BuildPeriodPlan(*plans[0], keyOperator, keyOperand, opValue, Decrypt, 0, blockTables,
                        shared);
        // Positions and group numbers skip plan 0 together, because each period counts as
        // kPeriodBytes bytes and kPeriodGroups groups.
        r = periodsA * kPeriodBytes;
        g = periodsA * kPeriodGroups;
    }
    aEnd = r;
    stepTo(wrap);
    // This loop reaches a group number that is a multiple of kBlockGroups, which BuildBlockTables
    // requires for plan 1. It stops at len if the data ends first.
    while (g % kBlockGroups != 0 && r < len)
        stepOne();
    bStart = r;
    const std::int64_t periodsB = (len - r) / kPeriodBytes;
    if (periodsB > 0) {
        plans[1] = std::make_unique<PeriodPlan>();
        BuildPeriodPlan(*plans[1], keyOperator, keyOperand, opValue, Decrypt, g, blockTables,
                        shared);
        r += periodsB * kPeriodBytes;
        g += periodsB * kPeriodGroups;
    }
    bEnd = r;
    stepTo(len);
}

std::int64_t RunLayout::NextCut(std::int64_t r) const {
    auto inPeriods = [](std::int64_t from, std::int64_t at) {
        return from + (at - from + kPeriodBytes - 1) / kPeriodBytes * kPeriodBytes;
    };
    // Example with kPeriodBytes of 128: r = 200 and aEnd = 384 give (200 + 127) / 128 * 128 = 256.
    if (r <= aEnd)
        return std::min(inPeriods(0, r), aEnd);
    if (r > bStart && r <= bEnd)
        return std::min(inPeriods(bStart, r), bEnd);
    // Outside the periods, the cut is the first single group starting at or after r, capped at
    // bStart while r lies before plan 1.
    const auto it = std::lower_bound(slow.begin(), slow.end(), r,
                                     [](const SlowGroup& s, std::int64_t at) { return s.r < at; });
    if (r <= bStart)
        return it == slow.end() ? bStart : std::min(it->r, bStart);
    return it == slow.end() ? len : it->r;
}

void RunLayout::Apply(RunPath path, std::uint8_t* Dataset, std::int64_t from,
                      std::int64_t to) const {
    // from and to are cuts, so each clipped stretch is a whole number of periods, and a plan is
    // dereferenced only when its stretch is not empty.
    auto periods = [&](int plan, std::int64_t lo, std::int64_t hi) {
        lo = std::max(lo, from);
        hi = std::min(hi, to);
        if (lo < hi) {
            RunKernel(path, *plans[plan], Physical(Dataset, lo),
                      static_cast<std::size_t>((hi - lo) / kPeriodBytes));
        }
    };
    periods(0, 0, aEnd);
    periods(1, bStart, bEnd);
    auto it = std::lower_bound(slow.begin(), slow.end(), from,
                               [](const SlowGroup& s, std::int64_t at) { return s.r < at; });
    // Only groups that start inside [from, to) are applied here; a group that starts before from
    // belongs to an earlier piece.
    for (; it != slow.end() && it->r < to; ++it)
        ApplyGroupAt(Dataset, len, PhysicalIndex(it->r), it->size, it->ops);
}

std::int64_t RunLayout::CutAt(std::int64_t x) const {
    // The double modulo keeps r in [0, len) when x lies before start: len 1000, start 900 and x
    // 100 give r = 200.
    const std::int64_t r = ((x - start) % len + len) % len;
    return x + (NextCut(r) - r);
}
void RunLayout::ApplyPiece(RunPath path, std::uint8_t* Dataset, std::int64_t x,
                           std::int64_t y) const {
    if (y <= x)
        return;
    const std::int64_t r = ((x - start) % len + len) % len;
    const std::int64_t end = r + (y - x);
    Apply(path, Dataset, r, std::min(end, len));
    // A piece that runs past position len continues at the run's start and applies its rest as [0,
    // end - len).
    if (end > len)
        Apply(path, Dataset, 0, end - len);
}

}  // namespace cipher::fastrun

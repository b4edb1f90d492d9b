// The fixed plan of one 128-byte period of a processing run, shared by the kernels.
//
// Within a run, group g uses operator (OrigOper + g) mod 8 and selector (e + g + g/8) mod 8, so
// any 64 consecutive groups meet each of the 64 (operator, selector) pairs once: 32 one-byte
// groups, 16 words and 16 longs, 128 bytes. Away from the wrap-around and the end of the data,
// the groups of a run therefore repeat every 128 bytes and one plan serves every period.
//
// Every operator becomes one formula on the group's big-endian value x (1, 2 or 4 bytes):
//   xa = x ^ A
//   s  = ((xa & ~H) + (C & ~H)) ^ ((xa ^ C) & H)       add, with no carry across a field's top
//   y  = (s & K) | ((s << n) & M1) | ((s >> m) & M2)   rotate the fields that rotate
// ADD, SUBTRACT, NEGATE, COMPLEMENT and XOR are an xor followed by an add; the rotations and
// SWAP (a rotation by half the width) are the shift pair. H holds the top bit of every field,
// so nybbles and the bytes packed side by side in one SIMD lane never carry into each other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cipher::fastrun {

inline constexpr int kPeriodBytes = 128;
inline constexpr int kPeriodGroups = 64;

struct LaneOps {
    std::uint32_t A = 0, C = 0, H = 0, K = 0, M1 = 0, M2 = 0;
    std::uint32_t n = 0, m = 0;
};

inline std::uint32_t ApplyLane(std::uint32_t x, const LaneOps& o) {
    const std::uint32_t xa = x ^ o.A;
    const std::uint32_t s = ((xa & ~o.H) + (o.C & ~o.H)) ^ ((xa ^ o.C) & o.H);
    return (s & o.K) | ((s << o.n) & o.M1) | ((s >> o.m) & o.M2);
}

// The formula constants of one group: `sel` after any end-of-data downgrade, `oper` after the
// decryption inversion.
LaneOps MakeLaneOps(int sel, int oper, std::uint32_t opValue);

// Every (selector, operator) pair's constants for one operand, made once for a whole run.
struct LaneOpsTable {
    LaneOps ops[8][8];  // [sel][oper]
};
void MakeLaneOpsTable(LaneOpsTable& table, std::uint32_t opValue);

inline constexpr int kGroupSize[8] = {1, 1, 1, 1, 2, 2, 4, 4};

struct PlanGroup {
    std::uint8_t offset = 0;  // first byte within the period
    std::uint8_t size = 1;
    bool rotates = false;
    LaneOps ops;
};

// AVX-512 form: the period permuted into one register of 16 longs (as little-endian dwords) and
// one of 16 words and 32 bytes (as 16-bit lanes, two bytes a lane, at most one of them rotating).
struct Avx512Tables {
    bool usable = false;
    alignas(64) std::uint8_t inLong[64];
    alignas(64) std::uint8_t inWordByte[64];
    alignas(64) std::uint8_t out0[64];
    alignas(64) std::uint8_t out1[64];
    // Bytes of each of the four that come from the second register of the pair.
    std::uint64_t inLongHigh = 0, inWordByteHigh = 0, out0High = 0, out1High = 0;
    alignas(64) std::uint32_t longA[16], longC[16], longRot[16];
    alignas(64) std::uint16_t a[32], h[32], cNoTop[32], ac[32], n[32], m[32], k[32], m1[32], m2[32];
};

// AVX2 form: one dword lane per group, in group order; each 128-bit lane holds four groups,
// loaded from a 16-byte window that starts at the first of them.
struct Avx2Tables {
    std::int32_t window[16];                  // start of the window of lanes 0..15
    std::uint32_t validBytesLast = 0;         // bytes of lane 15 that belong to the period
    alignas(32) std::uint8_t expand[8][32];   // window bytes -> big-endian dwords
    alignas(32) std::uint8_t compact[8][32];  // dwords -> window bytes
    alignas(32) std::uint32_t a[64], h[64], cNoTop[64], ac[64], k[64], m1[64], m2[64], n[64], m[64];
};

struct PeriodPlan {
    PlanGroup groups[kPeriodGroups];
    Avx512Tables avx512;
    Avx2Tables avx2;
};

// The plan of the 128-byte period that starts with group `firstGroup` of a run. The AVX2 tables
// are made when `avx2Tables` asks for them or when the AVX-512 ones are not usable (the AVX-512
// kernel then gives way to the AVX2 one); otherwise they are left as they were. `table`, when
// given, must be that of `opValue`.
void BuildPeriodPlan(PeriodPlan& plan, int keyOperator, int keyOperand, std::uint32_t opValue,
                     bool decrypt, std::int64_t firstGroup, bool avx2Tables = true,
                     const LaneOpsTable* table = nullptr);

// Kernels: apply `plan` to `periods` consecutive periods from `data`; they touch no byte outside
// them.
void RunPeriodsPortable(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods);
void RunPeriodsAvx2(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods);
void RunPeriodsAvx512(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods);

}  // namespace cipher::fastrun

// The fixed plan of one 128-byte period of a processing run, shared by the kernels.
//
// Within a run, group g uses operator (OrigOper + g) mod 8 and selector (e + g + g/8) mod 8, so
// any 64 consecutive groups meet each of the 64 (operator, selector) pairs once: 32 one-byte
// groups, 16 words and 16 longs, 128 bytes. Away from the wrap-around and the end of the data,
// the groups of a run therefore repeat every 128 bytes and one plan serves every period. The 8
// groups from a multiple of 8 on take every selector once, so they fill exactly 16 bytes: a
// period whose first group is such a multiple is eight blocks of 16 bytes, each block its own
// arrangement of 4 bytes, 2 words and 2 longs.
//
// Every operator becomes one formula on the group's big-endian value x (1, 2 or 4 bytes):
//   xa = x ^ A
//   s  = ((xa & ~H) + (C & ~H)) ^ ((xa ^ C) & H)       add, with no carry across a field's top
//   y  = (s & K) | ((s << n) & M1) | ((s >> m) & M2)   rotate the fields that rotate
// ADD, SUBTRACT, NEGATE, COMPLEMENT and XOR are an xor followed by an add; the rotations and
// SWAP (a rotation by half the width) are the shift pair, and their add is the identity (A and
// C are 0). H holds the top bit of every field, so fields packed side by side in one lane never
// carry into each other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/operators.h"

namespace cipher::fastrun {

inline constexpr int kPeriodBytes = 128;
inline constexpr int kPeriodGroups = 64;
inline constexpr int kBlockBytes = 16;
inline constexpr int kBlockGroups = 8;
inline constexpr int kPeriodBlocks = kPeriodBytes / kBlockBytes;

// The shape of each selector's group: bytes it covers, bits of the lane that carries it, the
// width of its field(s) and where the (first) field starts in the lane.
struct SelectorShape {
    int bytes;
    int laneBits;
    int fieldBits;
    int fieldShift;
    int fields;
};
inline constexpr SelectorShape kSelectorShapes[8] = {
    {1, 8, 4, 4, 1},    // kNybbleHi
    {1, 8, 4, 0, 1},    // kNybbleLo
    {1, 8, 4, 4, 2},    // kBothNybbles: the high nybble, then the low one
    {1, 8, 8, 0, 1},    // kByte
    {2, 16, 16, 0, 1},  // kUnsignedWord
    {2, 16, 16, 0, 1},  // kSignedWord
    {4, 32, 32, 0, 1},  // kUnsignedLong
    {4, 32, 32, 0, 1},  // kSignedLong
};

inline constexpr int GroupBytes(int sel) {
    return kSelectorShapes[sel].bytes;
}

// The operator that undoes `oper` (decryption applies it in place of `oper`).
constexpr int InverseOperator(int oper) {
    return cipher::InverseOperator(static_cast<std::int16_t>(oper));
}

constexpr bool Rotates(int oper) {
    return oper == kRotateLeft || oper == kSwap || oper == kRotateRight;
}

// Selector and operator of group `g` of a run; the pattern repeats every 64 groups.
inline int SelectorOf(int keyOperand, std::int64_t g) {
    const int gg = static_cast<int>(g & (kPeriodGroups - 1));
    return (keyOperand + gg + gg / kBlockGroups) & 7;
}

inline int OperatorOf(int keyOperator, std::int64_t g) {
    return (keyOperator + static_cast<int>(g & 7)) & 7;
}

struct LaneOps {
    std::uint32_t A = 0, C = 0, H = 0, K = 0, M1 = 0, M2 = 0;
    std::uint32_t n = 0, m = 0;
};

inline std::uint32_t ApplyLane(std::uint32_t x, const LaneOps& o) {
    const std::uint32_t xa = x ^ o.A;
    const std::uint32_t s = ((xa & ~o.H) + (o.C & ~o.H)) ^ ((xa ^ o.C) & o.H);
    return (s & o.K) | ((s << o.n) & o.M1) | ((s >> o.m) & o.M2);
}

// A group's big-endian value and back.
inline std::uint32_t LoadBig(const std::uint8_t* p, int size) {
    switch (size) {
        case 1:
            return p[0];
        case 2:
            return (std::uint32_t{p[0]} << 8) | p[1];
        default:
            return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                   (std::uint32_t{p[2]} << 8) | p[3];
    }
}

inline void StoreBig(std::uint8_t* p, int size, std::uint32_t v) {
    switch (size) {
        case 1:
            p[0] = static_cast<std::uint8_t>(v);
            break;
        case 2:
            p[0] = static_cast<std::uint8_t>(v >> 8);
            p[1] = static_cast<std::uint8_t>(v);
            break;
        default:
            p[0] = static_cast<std::uint8_t>(v >> 24);
            p[1] = static_cast<std::uint8_t>(v >> 16);
            p[2] = static_cast<std::uint8_t>(v >> 8);
            p[3] = static_cast<std::uint8_t>(v);
            break;
    }
}

// The formula constants of one group: `sel` after any end-of-data downgrade, `oper` after the
// decryption inversion.
LaneOps MakeLaneOps(int sel, int oper, std::uint32_t opValue);

// Every (selector, operator) pair's constants for one operand, made once for a whole run.
struct LaneOpsTable {
    LaneOps ops[8][8];  // [sel][oper]
};
void MakeLaneOpsTable(LaneOpsTable& table, std::uint32_t opValue);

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

// Block form, for the 256- and 128-bit kernels: each 16-byte block shuffled within itself into
// four dword lanes, two for its longs and two for a word and two bytes each. A lane of the
// latter holds at most two rotating groups, so two shift pairs rotate every field:
//   y = (s & K) | ((s << n1) & L1) | ((s >> m1) & R1) | ((s << n2) & L2) | ((s >> m2) & R2)
// A long's lane needs neither the carry stop nor the masks: y = (s << n) | (s >> m), with m 32
// (which shifts everything out) when it does not rotate. The blocks of the second and fourth
// 32 bytes put their longs in lanes 2 and 3 instead of 0 and 1, so that one blend of two such
// registers gathers eight longs and another eight lanes of the others ("quads" below).
// Usable when the period's first group is a multiple of 8.
inline constexpr int kBlockLanes = 4;
inline constexpr int kPeriodLanes = kPeriodBlocks * kBlockLanes;
inline constexpr int kQuads = 2;               // four blocks each
inline constexpr int kQuadLanes = 8;           // dwords of one register
inline constexpr int kRotatingPerPeriod = 24;  // three of every eight operators rotate

// Whether lane `lane` (0-3) of block `b` carries a long.
constexpr bool IsLongLane(int b, int lane) {
    return (lane < 2) == ((b / 2) % 2 == 0);
}

struct BlockTables {
    bool usable = false;
    bool secondPair = false;  // some lane holds two rotating groups
    alignas(32) std::uint8_t expand[kPeriodBlocks][kBlockBytes];   // block bytes -> lanes
    alignas(32) std::uint8_t compact[kPeriodBlocks][kBlockBytes];  // lanes -> block bytes
    // Per lane of each block, the add's constants (the 128-bit kernel's whole work on a block).
    // The top bit of each field takes no carry out, so C's top bit is an xor folded into A:
    //   xa = x ^ aTop;  s = ((xa & ~H) + cNoTop) ^ (xa & H)
    alignas(32) std::uint32_t aTop[kPeriodLanes], h[kPeriodLanes], cNoTop[kPeriodLanes];
    // Per quad: the register of longs and the register of the others.
    alignas(32) std::uint32_t longA[kQuads][kQuadLanes], longC[kQuads][kQuadLanes],
        longN[kQuads][kQuadLanes], longM[kQuads][kQuadLanes];
    // The others: xa = x ^ sa; s = ((xa & ~shOut) + sc) ^ (xa & shIn), where shOut adds the bits
    // of the rotating fields to H and shIn takes them out of it, so that s is 0 there.
    alignas(32) std::uint32_t sa[kQuads][kQuadLanes], shOut[kQuads][kQuadLanes],
        shIn[kQuads][kQuadLanes], sc[kQuads][kQuadLanes];
    alignas(32) std::uint32_t n1[kQuads][kQuadLanes], m1[kQuads][kQuadLanes],
        l1[kQuads][kQuadLanes], r1[kQuads][kQuadLanes];
    alignas(32) std::uint32_t n2[kQuads][kQuadLanes], m2[kQuads][kQuadLanes],
        l2[kQuads][kQuadLanes], r2[kQuads][kQuadLanes];
    // The 128-bit form of the rotations: each 16-bit lane of the others multiplied by 2^n and
    // by 2^(16 - m) (the high half of the product: a shift right by m), for two pairs; each
    // long by 2^n into a 64-bit product, whose halves or-ed give the rotation (in the even
    // dwords, for the longs in even and in odd lanes).
    bool secondPair16 = false;
    alignas(16) std::uint16_t wl1[kQuads][2 * kQuadLanes], wr1[kQuads][2 * kQuadLanes],
        wml1[kQuads][2 * kQuadLanes], wmr1[kQuads][2 * kQuadLanes];
    alignas(16) std::uint16_t wl2[kQuads][2 * kQuadLanes], wr2[kQuads][2 * kQuadLanes],
        wml2[kQuads][2 * kQuadLanes], wmr2[kQuads][2 * kQuadLanes];
    alignas(16) std::uint32_t longMulEven[kQuads][kQuadLanes], longMulOdd[kQuads][kQuadLanes];
    // The rotating groups (offsets within the period), longs first, then words, then bytes,
    // for a kernel without variable shifts.
    PlanGroup rotating[kRotatingPerPeriod];
    int rotatingLongs = 0, rotatingWords = 0;
};

struct PeriodPlan {
    PlanGroup groups[kPeriodGroups];
    Avx512Tables avx512;
    BlockTables blocks;
};

// The plan of the 128-byte period that starts with group `firstGroup` of a run. The block
// tables are made when `blockTables` asks for them or when the AVX-512 ones are not usable;
// otherwise they are left as they were. `table`, when given, must be that of `opValue`.
void BuildPeriodPlan(PeriodPlan& plan, int keyOperator, int keyOperand, std::uint32_t opValue,
                     bool decrypt, std::int64_t firstGroup, bool blockTables = true,
                     const LaneOpsTable* table = nullptr);

}  // namespace cipher::fastrun

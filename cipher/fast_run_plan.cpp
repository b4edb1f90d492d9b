/*
 * Turns an entry's selectors and operators into lane operations for each group, then into the
 * tables the period kernels read. MakeLaneOps reduces every operator to masks and constants: an
 * xor with A, then an add of C done field by field, with carries stopped at the H bits. For a
 * rotation it gives shifts by n and m merged under M1 and M2, with K keeping the bits that do not
 * rotate. BuildPeriodPlan fills one period's groups from a shared table or from MakeLaneOps, then
 * packs them into AVX-512 permute indices and lane constants. It also packs them into block tables
 * for the SSSE3 and AVX2 kernels when asked, or when the AVX-512 tables cannot be built. Each
 * builder clears its usable flag and stops as soon as the period's shape does not fit.
 */
#include "cipher/fast_run_plan.h"

#include <algorithm>
#include <cstring>

namespace cipher::fastrun {
namespace {

// Returns all ones for 32 bits or more, because shifting a 32-bit 1 left by 32 is undefined.
constexpr std::uint32_t Mask(int bits) {
    return bits >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1;
}

}  // namespace

LaneOps MakeLaneOps(int sel, int oper, std::uint32_t opValue) {
    const SelectorShape& shape = kSelectorShapes[sel];
    const int w = shape.fieldBits;
    const std::uint32_t wm = Mask(w);
    // The operand of each field: bits 4-7 of the value for the high nybble, bits 0-3 for the
    // low one, the low w bits otherwise. A rotation's count comes from the first field's
    // operand, so both nybbles of kBothNybbles turn by the same count.
    auto operandAt = [&](int p) { return w == 4 ? (opValue >> p) & wm : opValue & wm; };
    LaneOps o;
    // K starts as every bit of the lane, and each rotating field is cleared from it below.
    o.K = Mask(shape.laneBits);
    // The kept nybble of the single-nybble selectors: its top bit stops the add's carry.
    if (sel == kNybbleHi)
        o.H = 0x08;
    if (sel == kNybbleLo)
        o.H = 0x80;
    const std::uint32_t rotOperand = operandAt(shape.fieldShift);
    for (int i = 0; i < shape.fields; ++i) {
        // Fields are taken from the highest down; p is each field's lowest bit, and fieldShift is
        // the first field's.
        const int p = shape.fieldShift - i * w;
        const std::uint32_t u = operandAt(p);
        const std::uint32_t fm = wm << p;
        // H marks each field's top bit. The add is done with these bits cleared, so a field's
        // carry stops there instead of entering the next field; the top bits are xor-ed back in
        // afterwards.
        o.H |= std::uint32_t{1} << (p + w - 1);
        switch (oper) {
            case kAdd:
                o.C |= (u & wm) << p;
                break;
            case kSubtract:
                // Subtraction is done as adding the two's complement within the field: with w 8
                // and u 3, C gets 0xFD.
                o.C |= ((0u - u) & wm) << p;
                break;
            case kNegate:  // the complement plus one
                o.A |= fm;
                // (x ^ field mask) + 1 is -x in the field's width.
                o.C |= std::uint32_t{1} << p;
                break;
            case kComplement:
                o.A |= fm;
                break;
            case kXor:
                o.A |= (u & wm) << p;
                break;
            default: {  // the rotations and kSwap, all as a rotation to the left
                int count = static_cast<int>(rotOperand & static_cast<std::uint32_t>(w - 1));
                // A count of 0 becomes 1, so a rotating field always moves. Example: w 8,
                // kRotateRight by 3 gives n 5 and m 3, M1 0xE0 and M2 0x1F. Bits 5 to 7 then come
                // from x << 5 and bits 0 to 4 from x >> 3.
                if (count == 0)
                    count = 1;
                const int n = oper == kRotateLeft    ? count
                              : oper == kRotateRight ? w - count
                                                     : w / 2;
                o.K &= ~fm;
                o.M1 |= fm & ~Mask(p + n);
                o.M2 |= Mask(n) << p;
                // n and m are the same for every field, because the count comes from the first
                // field.
                o.n = static_cast<std::uint32_t>(n);
                o.m = static_cast<std::uint32_t>(w - n);
                break;
            }
        }
    }
    return o;
}

void MakeLaneOpsTable(LaneOpsTable& table, std::uint32_t opValue) {
    // Holds all 64 selector and operator pairs for one opValue, indexed [sel][oper].
    for (int sel = 0; sel < 8; ++sel) {
        for (int oper = 0; oper < 8; ++oper)
            table.ops[sel][oper] = MakeLaneOps(sel, oper, opValue);
    }
}

namespace {

// Lanes of a block: its two longs, and a word and two bytes each in the other two. Rotating
// bytes go to the lane with fewer rotating groups, so that no lane has more than two (a block
// has three).
void BuildBlockTables(PeriodPlan& plan, std::int64_t firstGroup) {
    BlockTables& v = plan.blocks;
    // The lanes assume the period starts on a block boundary of the group pattern; otherwise the
    // block kernels cannot use the plan.
    v.usable = firstGroup % kBlockGroups == 0;
    if (!v.usable)
        return;
    // In a byte shuffle, an index of 0x80 gives a zero byte, so lane bytes that no group fills
    // read as 0.
    std::memset(v.expand, 0x80, sizeof v.expand);
    std::memset(v.compact, 0x80, sizeof v.compact);
    // Everything per lane of each block first (index 4 b + lane), gathered into quads below.
    struct Lane {
        std::uint32_t a = 0, aTop = 0, h = 0, c = 0, cNoTop = 0, k = 0;
        std::uint32_t n[2] = {}, m[2] = {}, l[2] = {}, r[2] = {};
        int at[2] = {};
        int rotating = 0;
    };
    Lane lanes[kPeriodLanes];
    PlanGroup rotLongs[kRotatingPerPeriod], rotWords[kRotatingPerPeriod],
        rotBytes[kRotatingPerPeriod];
    int nRotLongs = 0, nRotWords = 0, nRotBytes = 0;
    for (int b = 0; b < kPeriodBlocks; ++b) {
        const int blockStart = b * kBlockBytes;
        int longs[2], words[2], bytes[4];
        int nLong = 0, nWord = 0, nByte = 0;
        for (int i = b * kBlockGroups; i < (b + 1) * kBlockGroups; ++i) {
            const PlanGroup& g = plan.groups[i];
            // A group that crossed two blocks would need bytes from two registers, so it rejects
            // the plan.
            if (g.offset < blockStart || g.offset + g.size > blockStart + kBlockBytes) {
                v.usable = false;
                return;
            }
            if (g.size == 4 && nLong < 2) {
                longs[nLong++] = i;
            } else if (g.size == 2 && nWord < 2) {
                words[nWord++] = i;
            } else if (g.size == 1 && nByte < 4) {
                bytes[nByte++] = i;
            } else {
                v.usable = false;
                return;
            }
            // Rotating groups are counted over the whole period. More than kRotatingPerPeriod
            // rejects the plan here, and fewer is rejected at the end.
            if (g.rotates) {
                const int total = nRotLongs + nRotWords + nRotBytes;
                if (total == kRotatingPerPeriod) {
                    v.usable = false;
                    return;
                }
                if (g.size == 4) {
                    rotLongs[nRotLongs++] = g;
                } else if (g.size == 2) {
                    rotWords[nRotWords++] = g;
                } else {
                    rotBytes[nRotBytes++] = g;
                }
            }
        }
        // Each block must hold exactly two longs, two words and four bytes, 16 bytes in all.
        if (nLong != 2 || nWord != 2 || nByte != 4) {
            v.usable = false;
            return;
        }
        // IsLongLane picks which pair of lanes holds this block's longs; the words and bytes share
        // the other pair.
        const int longLane = IsLongLane(b, 0) ? 0 : 2;
        const int otherLane = 2 - longLane;
        int usedBits[kBlockLanes] = {};
        auto place = [&](int groupIndex, int lane) {
            const PlanGroup& g = plan.groups[groupIndex];
            const int at = usedBits[lane];
            usedBits[lane] += 8 * g.size;
            for (int k = 0; k < g.size; ++k) {
                // Big-endian to lane order: a word at block offset 6, placed at bit 16 of lane 1,
                // maps lane bytes 6 and 7 to source bytes 7 and 6.
                const int canon = lane * 4 + at / 8 + k;
                const int src = g.offset - blockStart + g.size - 1 - k;
                v.expand[b][canon] = static_cast<std::uint8_t>(src);
                v.compact[b][src] = static_cast<std::uint8_t>(canon);
            }
            const LaneOps& o = g.ops;
            Lane& l = lanes[b * kBlockLanes + lane];
            l.a |= o.A << at;
            // aTop folds C's top bits into the xor. One xor then gives x ^ A for the masked add,
            // and x ^ A ^ C at the H bits; combined with the carry that lands there, that yields
            // each field's top bit of the sum.
            l.aTop |= (o.A ^ (o.C & o.H)) << at;
            l.h |= o.H << at;
            l.c |= o.C << at;
            l.cNoTop |= (o.C & ~o.H) << at;
            l.k |= o.K << at;
            if (g.rotates) {
                // A lane can take up to two rotating fields, each with its own counts and with
                // masks shifted to the lane offset.
                const int pair = l.rotating++;
                l.n[pair] = o.n;
                l.m[pair] = o.m;
                l.l[pair] = o.M1 << at;
                l.r[pair] = o.M2 << at;
                l.at[pair] = at;
            }
        };
        place(longs[0], longLane);
        place(longs[1], longLane + 1);
        place(words[0], otherLane);
        place(words[1], otherLane + 1);
        // Rotating bytes first, each to the lane with fewer rotating groups and room left.
        std::stable_sort(bytes, bytes + 4, [&](int x, int y) {
            return plan.groups[x].rotates && !plan.groups[y].rotates;
        });
        // Rotating bytes come first in the sorted list, so each goes to the lane of the pair with
        // fewer rotating groups. If that lane already has 32 bits filled, the byte goes to the
        // other lane.
        for (int i : bytes) {
            const Lane* pair = &lanes[b * kBlockLanes + otherLane];
            int lane = pair[0].rotating <= pair[1].rotating ? otherLane : otherLane + 1;
            if (usedBits[lane] == 32)
                lane = lane == otherLane ? otherLane + 1 : otherLane;
            place(i, lane);
        }
        // A long's lane holds one group only, so only the other pair can pass two rotating fields.
        if (lanes[b * kBlockLanes + otherLane].rotating > 2 ||
            lanes[b * kBlockLanes + otherLane + 1].rotating > 2) {
            v.usable = false;
            return;
        }
    }
    for (int i = 0; i < kPeriodLanes; ++i) {
        v.aTop[i] = lanes[i].aTop;
        v.h[i] = lanes[i].h;
        v.cNoTop[i] = lanes[i].cNoTop;
    }
    // A quad's register of longs takes lanes 0 and 1 of each half from the first of its two
    // 32-byte registers and lanes 2 and 3 from the second; the register of the others the rest.
    v.secondPair = false;
    v.secondPair16 = false;
    // The 16-bit and product tables start at zero, so a word with no rotating field gets
    // multipliers and masks of 0.
    std::memset(v.wl1, 0, sizeof v.wl1);
    std::memset(v.wr1, 0, sizeof v.wr1);
    std::memset(v.wml1, 0, sizeof v.wml1);
    std::memset(v.wmr1, 0, sizeof v.wmr1);
    std::memset(v.wl2, 0, sizeof v.wl2);
    std::memset(v.wr2, 0, sizeof v.wr2);
    std::memset(v.wml2, 0, sizeof v.wml2);
    std::memset(v.wmr2, 0, sizeof v.wmr2);
    std::memset(v.longMulEven, 0, sizeof v.longMulEven);
    std::memset(v.longMulOdd, 0, sizeof v.longMulOdd);
    for (int q = 0; q < kQuads; ++q) {
        for (int d = 0; d < kQuadLanes; ++d) {
            const bool low = d % 4 < 2;
            const Lane& l = lanes[(2 * q + (low ? 0 : 1)) * kQuadLanes + d];
            v.longA[q][d] = l.a;
            v.longC[q][d] = l.c;
            v.longN[q][d] = l.rotating > 0 ? l.n[0] : 0;
            // A long that does not rotate shifts left by 0 and right by 32. A variable right shift
            // by 32 gives 0, so the or returns the sum unchanged.
            v.longM[q][d] = l.rotating > 0 ? l.m[0] : 32;
            const Lane& s = lanes[(2 * q + (low ? 1 : 0)) * kQuadLanes + d];
            // The add leaves the rotating fields 0, so the rotations are simply or-ed in.
            const std::uint32_t rotatingBits = ~s.k;
            v.sa[q][d] = s.aTop;
            // shOut clears the top bits and the rotating fields before the add; shIn puts back
            // only the top bits of fields that add.
            v.shOut[q][d] = s.h | rotatingBits;
            v.shIn[q][d] = s.h & ~rotatingBits;
            v.sc[q][d] = s.cNoTop;
            v.n1[q][d] = s.n[0];
            v.m1[q][d] = s.m[0];
            v.l1[q][d] = s.l[0];
            v.r1[q][d] = s.r[0];
            v.n2[q][d] = s.n[1];
            v.m2[q][d] = s.m[1];
            v.l2[q][d] = s.l[1];
            v.r2[q][d] = s.r[1];
            // The second rotation pair is needed only if some lane has two rotating fields.
            v.secondPair = v.secondPair || s.rotating > 1;
            // The 128-bit form: 16-bit lanes, each rotating field alone or beside one other in
            // its half; the longs by 64-bit products, whose two halves are the rotated value's.
            for (int half = 0; half < 2; ++half) {
                const int w = 2 * d + half;
                int used = 0;
                for (int u = 0; u < s.rotating; ++u) {
                    if (s.at[u] / 16 != half)
                        continue;
                    const int slot = used++;
                    // The shifts become multipliers: the low 16 bits of x * (1 << n) are x << n,
                    // and the high 16 bits of x * (1 << (16 - m)) are x >> m.
                    const int shift = 16 * half;
                    (slot == 0 ? v.wl1 : v.wl2)[q][w] = static_cast<std::uint16_t>(1u << s.n[u]);
                    (slot == 0 ? v.wr1 : v.wr2)[q][w] =
                        static_cast<std::uint16_t>(1u << (16 - s.m[u]));
                    (slot == 0 ? v.wml1 : v.wml2)[q][w] =
                        static_cast<std::uint16_t>(s.l[u] >> shift);
                    (slot == 0 ? v.wmr1 : v.wmr2)[q][w] =
                        static_cast<std::uint16_t>(s.r[u] >> shift);
                }
                v.secondPair16 = v.secondPair16 || used > 1;
            }
            // x * 2^n in 64 bits holds x << n in its low half and x >> (32 - n) in its high half,
            // and their or is the rotation. A long that does not rotate gets 1, which leaves it
            // unchanged. Only even dword slots are set, one per product.
            const std::uint32_t power = std::uint32_t{1} << v.longN[q][d];
            (d % 2 == 0 ? v.longMulEven : v.longMulOdd)[q][d / 2 * 2] = power;
        }
    }
    // The rotating groups are listed longs first, then words, then bytes. The tables are usable
    // only when the period has exactly kRotatingPerPeriod of them.
    int at = 0;
    for (int i = 0; i < nRotLongs; ++i)
        v.rotating[at++] = rotLongs[i];
    for (int i = 0; i < nRotWords; ++i)
        v.rotating[at++] = rotWords[i];
    for (int i = 0; i < nRotBytes; ++i)
        v.rotating[at++] = rotBytes[i];
    v.rotatingLongs = nRotLongs;
    v.rotatingWords = nRotWords;
    v.usable = at == kRotatingPerPeriod;
}

}  // namespace

void BuildPeriodPlan(PeriodPlan& plan, int keyOperator, int keyOperand, std::uint32_t opValue,
                     bool decrypt, std::int64_t firstGroup, bool blockTables,
                     const LaneOpsTable* table) {
    int offset = 0;
    int longs[16], words[16], rotBytes[32], keptBytes[32];
    int nLong = 0, nWord = 0, nRot = 0, nKept = 0;
    // Lays out one period's groups back to back from offset 0, starting at firstGroup; decrypting
    // swaps each operator for its inverse.
    for (int i = 0; i < kPeriodGroups; ++i) {
        const std::int64_t g = firstGroup + i;
        const int sel = SelectorOf(keyOperand, g);
        const int op = OperatorOf(keyOperator, g);
        const int oper = decrypt ? InverseOperator(op) : op;
        PlanGroup& pg = plan.groups[i];
        pg.offset = static_cast<std::uint8_t>(offset);
        pg.size = static_cast<std::uint8_t>(GroupBytes(sel));
        pg.rotates = Rotates(oper);
        pg.ops = table != nullptr ? table->ops[sel][oper] : MakeLaneOps(sel, oper, opValue);
        offset += pg.size;
        // Longs, words, rotating bytes and kept bytes are each listed in period order for the
        // AVX-512 layout.
        if (pg.size == 4 && nLong < 16) {
            longs[nLong++] = i;
        } else if (pg.size == 2 && nWord < 16) {
            words[nWord++] = i;
        } else if (pg.size == 1) {
            (pg.rotates ? rotBytes[nRot++] : keptBytes[nKept++]) = i;
        }
    }

    // AVX-512 tables.
    Avx512Tables& t = plan.avx512;
    // AVX-512 needs the period to fill kPeriodBytes as 16 longs, one register of dwords, plus 16
    // words and 32 bytes, which make the other register's 32 16-bit lanes. At most 16 bytes may
    // rotate, one per byte pair.
    t.usable =
        offset == kPeriodBytes && nLong == 16 && nWord == 16 && nRot + nKept == 32 && nRot <= 16;
    if (t.usable) {
        std::uint8_t out[128];
        for (int j = 0; j < 16; ++j) {
            const PlanGroup& g = plan.groups[longs[j]];
            for (int b = 0; b < 4; ++b) {
                // Dword j's byte b comes from the long's byte 3 - b, turning big-endian into lane
                // order; out records the inverse map for the store.
                t.inLong[4 * j + b] = static_cast<std::uint8_t>(g.offset + 3 - b);
                out[g.offset + 3 - b] = static_cast<std::uint8_t>(4 * j + b);
            }
            t.longA[j] = g.ops.A;
            t.longC[j] = g.ops.C;
            t.longRot[j] = g.rotates ? g.ops.n : 0;
        }
        auto setLane = [&](int lane, const LaneOps& o, const LaneOps& o2) {
            auto pack = [](std::uint32_t low, std::uint32_t high) {
                return static_cast<std::uint16_t>((low & 0xFF) | ((high & 0xFF) << 8));
            };
            t.a[lane] = pack(o.A, o2.A);
            t.h[lane] = pack(o.H, o2.H);
            t.cNoTop[lane] = pack(o.C & ~o.H, o2.C & ~o2.H);
            t.ac[lane] = pack(o.A ^ o.C, o2.A ^ o2.C);
            t.k[lane] = pack(o.K, o2.K);
            t.m1[lane] = pack(o.M1, o2.M1);
            t.m2[lane] = pack(o.M2, o2.M2);
            // At most one of the pair rotates; put its counts on the lane.
            const LaneOps& r = o2.n != 0 ? o2 : o;
            t.n[lane] = static_cast<std::uint16_t>(r.n);
            t.m[lane] = static_cast<std::uint16_t>(r.m);
        };
        for (int j = 0; j < 16; ++j) {
            const PlanGroup& g = plan.groups[words[j]];
            for (int b = 0; b < 2; ++b) {
                t.inWordByte[2 * j + b] = static_cast<std::uint8_t>(g.offset + 1 - b);
                // Words take 16-bit lanes 0 to 15 of the second register, so their out indices
                // start at 64.
                out[g.offset + 1 - b] = static_cast<std::uint8_t>(64 + 2 * j + b);
            }
            const LaneOps& o = g.ops;
            t.a[j] = static_cast<std::uint16_t>(o.A);
            t.h[j] = static_cast<std::uint16_t>(o.H);
            t.cNoTop[j] = static_cast<std::uint16_t>(o.C & ~o.H);
            t.ac[j] = static_cast<std::uint16_t>(o.A ^ o.C);
            t.k[j] = static_cast<std::uint16_t>(o.K);
            t.m1[j] = static_cast<std::uint16_t>(o.M1);
            t.m2[j] = static_cast<std::uint16_t>(o.M2);
            t.n[j] = static_cast<std::uint16_t>(o.n);
            t.m[j] = static_cast<std::uint16_t>(o.m);
        }
        // Pair every rotating byte with one that does not rotate.
        int pairs[16][2];
        int kept = 0;
        // Each rotating byte takes the low byte of a lane from 16 onward, beside a kept byte, and
        // the remaining lanes pair kept bytes. This uses nRot + 2 (16 - nRot) = 32 - nRot kept
        // bytes, exactly nKept: nRot 5 uses 27.
        for (int i = 0; i < 16; ++i) {
            if (i < nRot) {
                pairs[i][0] = rotBytes[i];
                pairs[i][1] = keptBytes[kept++];
            } else {
                pairs[i][0] = keptBytes[kept++];
                pairs[i][1] = keptBytes[kept++];
            }
        }
        for (int i = 0; i < 16; ++i) {
            const int lane = 16 + i;
            const PlanGroup& g0 = plan.groups[pairs[i][0]];
            const PlanGroup& g1 = plan.groups[pairs[i][1]];
            t.inWordByte[2 * lane] = g0.offset;
            t.inWordByte[2 * lane + 1] = g1.offset;
            out[g0.offset] = static_cast<std::uint8_t>(64 + 2 * lane);
            out[g1.offset] = static_cast<std::uint8_t>(64 + 2 * lane + 1);
            setLane(lane, g0.ops, g1.ops);
        }
        std::memcpy(t.out0, out, 64);
        std::memcpy(t.out1, out + 64, 64);
        // Bit b is set where index b points into the second register; Permute merges the second
        // permute under this mask.
        auto high = [](const std::uint8_t* index) {
            std::uint64_t bits = 0;
            for (int b = 0; b < 64; ++b)
                bits |= std::uint64_t{index[b] >= 64} << b;
            return bits;
        };
        t.inLongHigh = high(t.inLong);
        t.inWordByteHigh = high(t.inWordByte);
        t.out0High = high(t.out0);
        t.out1High = high(t.out1);
    }

    // Block tables.
    if (!blockTables && t.usable)
        return;
    // Block tables are built when a block kernel is wanted, and also when the AVX-512 tables could
    // not be built, so the plan still has tables for a lower kernel.
    BuildBlockTables(plan, firstGroup);
}

}  // namespace cipher::fastrun

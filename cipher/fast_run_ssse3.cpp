#include <immintrin.h>

#include "cipher/fast_run_kernels.h"

namespace cipher::fastrun {
namespace {

#define QC_SSSE3 __attribute__((target("ssse3")))
#define QC_SSSE3_INLINE __attribute__((target("ssse3"), always_inline))

QC_SSSE3_INLINE inline __m128i Load(const void* p) {
    return _mm_load_si128(static_cast<const __m128i*>(p));
}

// The add of one block; for its rotating groups (A and C are 0) it changes nothing.
QC_SSSE3_INLINE inline void AddBlock(const BlockTables& v, int b, std::uint8_t* at) {
    const int li = kBlockLanes * b;
    const __m128i x =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), Load(v.expand[b]));
    const __m128i h = Load(v.h + li);
    const __m128i xa = _mm_xor_si128(x, Load(v.aTop + li));
    __m128i s = _mm_add_epi32(_mm_andnot_si128(h, xa), Load(v.cNoTop + li));
    s = _mm_xor_si128(s, _mm_and_si128(xa, h));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_shuffle_epi8(s, Load(v.compact[b])));
}

}  // namespace

// Without variable shifts the 24 rotating groups of a period go one by one, after the adds of
// its blocks (a narrow read from a wide write just made is forwarded; the other way it waits).
QC_SSSE3 void RunPeriodsSsse3(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods) {
    const BlockTables& v = plan.blocks;
    for (std::size_t p = 0; p < periods; ++p, data += kPeriodBytes) {
#pragma GCC unroll 8
        for (int b = 0; b < kPeriodBlocks; ++b)
            AddBlock(v, b, data + kBlockBytes * b);
        // Longs, words and bytes in loops of their own: no branch on the size.
        const PlanGroup* g = v.rotating;
        const PlanGroup* const wordsFrom = g + v.rotatingLongs;
        const PlanGroup* const bytesFrom = wordsFrom + v.rotatingWords;
        const PlanGroup* const end = v.rotating + kRotatingPerPeriod;
        for (; g < wordsFrom; ++g) {
            std::uint8_t* at = data + g->offset;
            StoreBig(at, 4, ApplyLane(LoadBig(at, 4), g->ops));
        }
        for (; g < bytesFrom; ++g) {
            std::uint8_t* at = data + g->offset;
            StoreBig(at, 2, ApplyLane(LoadBig(at, 2), g->ops));
        }
        for (; g < end; ++g) {
            std::uint8_t* at = data + g->offset;
            *at = static_cast<std::uint8_t>(ApplyLane(*at, g->ops));
        }
    }
}

}  // namespace cipher::fastrun

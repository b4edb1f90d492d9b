#include <immintrin.h>

#include "cipher/fast_run_kernels.h"

namespace cipher::fastrun {
namespace {

#define QC_SSSE3 __attribute__((target("ssse3")))
#define QC_SSSE3_INLINE __attribute__((target("ssse3"), always_inline))

QC_SSSE3_INLINE inline __m128i Load(const void* p) {
    return _mm_load_si128(static_cast<const __m128i*>(p));
}

// Dwords 0 and 1 of `low` with dwords 2 and 3 of `high`.
QC_SSSE3_INLINE inline __m128i Join(__m128i low, __m128i high) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(low), _mm_castsi128_ps(high), _MM_SHUFFLE(3, 2, 1, 0)));
}

// Two blocks of a quad, the 128-bit half `half` of its 256-bit form: block A with its longs in
// lanes 0 and 1, block B with them in lanes 2 and 3.
template <bool kSecondPair>
QC_SSSE3_INLINE inline void TwoBlocks(const BlockTables& v, int q, int half, std::uint8_t* data) {
    const int a = 4 * q + half, b = a + 2;
    const int d = 4 * half;  // first dword of the half in the quad's tables
    auto* atA = reinterpret_cast<__m128i*>(data + a * kBlockBytes);
    auto* atB = reinterpret_cast<__m128i*>(data + b * kBlockBytes);
    const __m128i xA = _mm_shuffle_epi8(_mm_loadu_si128(atA), Load(v.expand[a]));
    const __m128i xB = _mm_shuffle_epi8(_mm_loadu_si128(atB), Load(v.expand[b]));
    const __m128i longs = Join(xA, xB);
    const __m128i others = Join(xB, xA);

    // Longs: the add, then the rotation as the halves of a 64-bit product.
    const __m128i ls =
        _mm_add_epi32(_mm_xor_si128(longs, Load(v.longA[q] + d)), Load(v.longC[q] + d));
    const __m128i even = _mm_mul_epu32(ls, Load(v.longMulEven[q] + d));
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(ls, 32), Load(v.longMulOdd[q] + d));
    const __m128i evenRot = _mm_or_si128(even, _mm_srli_epi64(even, 32));
    const __m128i oddRot = _mm_or_si128(odd, _mm_slli_epi64(odd, 32));
    const __m128i mixed = _mm_castps_si128(_mm_shuffle_ps(
        _mm_castsi128_ps(evenRot), _mm_castsi128_ps(oddRot), _MM_SHUFFLE(3, 1, 2, 0)));
    const __m128i ly = _mm_shuffle_epi32(mixed, _MM_SHUFFLE(3, 1, 2, 0));

    // The others: the add (0 in the rotating fields), then the rotations or-ed in.
    const __m128i xa = _mm_xor_si128(others, Load(v.sa[q] + d));
    __m128i y =
        _mm_xor_si128(_mm_add_epi32(_mm_andnot_si128(Load(v.shOut[q] + d), xa), Load(v.sc[q] + d)),
                      _mm_and_si128(xa, Load(v.shIn[q] + d)));
    const int w = 2 * d;
    y = _mm_or_si128(
        y, _mm_and_si128(_mm_mullo_epi16(others, Load(v.wl1[q] + w)), Load(v.wml1[q] + w)));
    y = _mm_or_si128(
        y, _mm_and_si128(_mm_mulhi_epu16(others, Load(v.wr1[q] + w)), Load(v.wmr1[q] + w)));
    if constexpr (kSecondPair) {
        y = _mm_or_si128(
            y, _mm_and_si128(_mm_mullo_epi16(others, Load(v.wl2[q] + w)), Load(v.wml2[q] + w)));
        y = _mm_or_si128(
            y, _mm_and_si128(_mm_mulhi_epu16(others, Load(v.wr2[q] + w)), Load(v.wmr2[q] + w)));
    }
    _mm_storeu_si128(atA, _mm_shuffle_epi8(Join(ly, y), Load(v.compact[a])));
    _mm_storeu_si128(atB, _mm_shuffle_epi8(Join(y, ly), Load(v.compact[b])));
}

template <bool kSecondPair>
QC_SSSE3 void Run(const BlockTables& v, std::uint8_t* data, std::size_t periods) {
    for (std::size_t p = 0; p < periods; ++p, data += kPeriodBytes) {
#pragma GCC unroll 4
        for (int i = 0; i < 2 * kQuads; ++i)
            TwoBlocks<kSecondPair>(v, i / 2, i % 2, data);
    }
}

}  // namespace

// The blocks of a period two by two, each read and written once.
QC_SSSE3 void RunPeriodsSsse3(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods) {
    if (plan.blocks.secondPair16) {
        Run<true>(plan.blocks, data, periods);
    } else {
        Run<false>(plan.blocks, data, periods);
    }
}

}  // namespace cipher::fastrun

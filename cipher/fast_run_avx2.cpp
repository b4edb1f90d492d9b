#include <immintrin.h>

#include "cipher/fast_run_kernels.h"

namespace cipher::fastrun {
namespace {

#define QC_AVX2 __attribute__((target("avx2")))
#define QC_AVX2_INLINE __attribute__((target("avx2"), always_inline))

QC_AVX2_INLINE inline __m256i Load(const void* p) {
    return _mm256_load_si256(static_cast<const __m256i*>(p));
}

// Four blocks: shuffled into lanes, eight longs blended into one register and the others into
// another, the add and the rotations of each, blended and shuffled back.
template <bool kSecondPair>
QC_AVX2_INLINE inline void Quad(const BlockTables& v, int q, std::uint8_t* at) {
    constexpr int kSecondHalves = 0xCC;  // dwords 2, 3, 6 and 7
    auto* first = reinterpret_cast<__m256i*>(at);
    auto* second = reinterpret_cast<__m256i*>(at + 2 * kBlockBytes);
    const __m256i x0 = _mm256_shuffle_epi8(_mm256_loadu_si256(first), Load(v.expand[4 * q]));
    const __m256i x1 = _mm256_shuffle_epi8(_mm256_loadu_si256(second), Load(v.expand[4 * q + 2]));
    const __m256i longs = _mm256_blend_epi32(x0, x1, kSecondHalves);
    const __m256i others = _mm256_blend_epi32(x1, x0, kSecondHalves);

    const __m256i ls =
        _mm256_add_epi32(_mm256_xor_si256(longs, Load(v.longA[q])), Load(v.longC[q]));
    const __m256i ly = _mm256_or_si256(_mm256_sllv_epi32(ls, Load(v.longN[q])),
                                       _mm256_srlv_epi32(ls, Load(v.longM[q])));

    const __m256i h = Load(v.sh[q]);
    const __m256i xa = _mm256_xor_si256(others, Load(v.sa[q]));
    __m256i s = _mm256_add_epi32(_mm256_andnot_si256(h, xa), Load(v.sc[q]));
    s = _mm256_xor_si256(s, _mm256_and_si256(xa, h));
    __m256i y = _mm256_and_si256(s, Load(v.sk[q]));
    y = _mm256_or_si256(y, _mm256_and_si256(_mm256_sllv_epi32(s, Load(v.n1[q])), Load(v.l1[q])));
    y = _mm256_or_si256(y, _mm256_and_si256(_mm256_srlv_epi32(s, Load(v.m1[q])), Load(v.r1[q])));
    if constexpr (kSecondPair) {
        y = _mm256_or_si256(y,
                            _mm256_and_si256(_mm256_sllv_epi32(s, Load(v.n2[q])), Load(v.l2[q])));
        y = _mm256_or_si256(y,
                            _mm256_and_si256(_mm256_srlv_epi32(s, Load(v.m2[q])), Load(v.r2[q])));
    }
    _mm256_storeu_si256(first, _mm256_shuffle_epi8(_mm256_blend_epi32(ly, y, kSecondHalves),
                                                   Load(v.compact[4 * q])));
    _mm256_storeu_si256(second, _mm256_shuffle_epi8(_mm256_blend_epi32(y, ly, kSecondHalves),
                                                    Load(v.compact[4 * q + 2])));
}

template <bool kSecondPair>
QC_AVX2 void Run(const BlockTables& v, std::uint8_t* data, std::size_t periods) {
#pragma GCC unroll 2
    for (std::size_t p = 0; p < periods; ++p, data += kPeriodBytes) {
        Quad<kSecondPair>(v, 0, data);
        Quad<kSecondPair>(v, 1, data + 4 * kBlockBytes);
    }
}

}  // namespace

// Each 32 bytes are two blocks, read and written once: no byte outside the stretch is touched.
QC_AVX2 void RunPeriodsAvx2(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods) {
    if (plan.blocks.secondPair) {
        Run<true>(plan.blocks, data, periods);
    } else {
        Run<false>(plan.blocks, data, periods);
    }
}

}  // namespace cipher::fastrun

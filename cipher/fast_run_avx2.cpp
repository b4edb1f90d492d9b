#include <immintrin.h>

#include "cipher/fast_run_kernels.h"

namespace cipher::fastrun {
namespace {

#define QC_AVX2 __attribute__((target("avx2")))
#define QC_AVX2_INLINE __attribute__((target("avx2"), always_inline))

QC_AVX2_INLINE inline __m256i Load(const void* p) {
    return _mm256_load_si256(static_cast<const __m256i*>(p));
}

// Two blocks: shuffled into lanes, the add, the rotations, shuffled back.
template <bool kSecondPair>
QC_AVX2_INLINE inline void TwoBlocks(const BlockTables& v, int j, std::uint8_t* at) {
    const int li = 8 * j;
    const __m256i x = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                                          Load(v.expand[2 * j]));
    const __m256i h = Load(v.h + li);
    const __m256i xa = _mm256_xor_si256(x, Load(v.a + li));
    __m256i s = _mm256_add_epi32(_mm256_andnot_si256(h, xa), Load(v.cNoTop + li));
    s = _mm256_xor_si256(s, _mm256_and_si256(_mm256_xor_si256(x, Load(v.ac + li)), h));
    __m256i y = _mm256_and_si256(s, Load(v.k + li));
    y = _mm256_or_si256(y,
                        _mm256_and_si256(_mm256_sllv_epi32(s, Load(v.n1 + li)), Load(v.l1 + li)));
    y = _mm256_or_si256(y,
                        _mm256_and_si256(_mm256_srlv_epi32(s, Load(v.m1 + li)), Load(v.r1 + li)));
    if constexpr (kSecondPair) {
        y = _mm256_or_si256(
            y, _mm256_and_si256(_mm256_sllv_epi32(s, Load(v.n2 + li)), Load(v.l2 + li)));
        y = _mm256_or_si256(
            y, _mm256_and_si256(_mm256_srlv_epi32(s, Load(v.m2 + li)), Load(v.r2 + li)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                        _mm256_shuffle_epi8(y, Load(v.compact[2 * j])));
}

template <bool kSecondPair>
QC_AVX2 void Run(const BlockTables& v, std::uint8_t* data, std::size_t periods) {
    for (std::size_t p = 0; p < periods; ++p, data += kPeriodBytes) {
#pragma GCC unroll 4
        for (int j = 0; j < kPeriodBlocks / 2; ++j)
            TwoBlocks<kSecondPair>(v, j, data + 2 * kBlockBytes * j);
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

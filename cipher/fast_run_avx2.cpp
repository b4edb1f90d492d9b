#include <immintrin.h>

#include "cipher/fast_run_kernels.h"

namespace cipher::fastrun {
namespace {

#define QC_AVX2 __attribute__((target("avx2")))
#define QC_AVX2_INLINE __attribute__((target("avx2"), always_inline))

QC_AVX2_INLINE inline __m256i Load(const void* p) {
    return _mm256_load_si256(static_cast<const __m256i*>(p));
}

// Four blocks of each of N periods: shuffled into lanes, eight longs blended into one register
// and the others into another, the add and the rotations of each, blended and shuffled back.
// The periods share the plan, so every constant is read once for all N of them; nothing is
// written before everything is read, which lets the compiler keep it so.
template <int N, bool kSecondPair>
QC_AVX2_INLINE inline void Quads(const BlockTables& v, int q, std::uint8_t* data) {
    constexpr int kSecondHalves = 0xCC;  // dwords 2, 3, 6 and 7
    __m256i longs[N], others[N];
    {
        const __m256i e0 = Load(v.expand[4 * q]), e1 = Load(v.expand[4 * q + 2]);
        for (int i = 0; i < N; ++i) {
            const std::uint8_t* at = data + i * kPeriodBytes + q * 4 * kBlockBytes;
            const __m256i x0 =
                _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), e0);
            const __m256i x1 = _mm256_shuffle_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2 * kBlockBytes)), e1);
            longs[i] = _mm256_blend_epi32(x0, x1, kSecondHalves);
            others[i] = _mm256_blend_epi32(x1, x0, kSecondHalves);
        }
    }
    {
        const __m256i a = Load(v.longA[q]), c = Load(v.longC[q]);
        const __m256i n = Load(v.longN[q]), m = Load(v.longM[q]);
        for (int i = 0; i < N; ++i) {
            const __m256i s = _mm256_add_epi32(_mm256_xor_si256(longs[i], a), c);
            longs[i] = _mm256_or_si256(_mm256_sllv_epi32(s, n), _mm256_srlv_epi32(s, m));
        }
    }
    __m256i y[N];
    {
        const __m256i hOut = Load(v.shOut[q]), hIn = Load(v.shIn[q]);
        const __m256i a = Load(v.sa[q]), c = Load(v.sc[q]);
        for (int i = 0; i < N; ++i) {
            const __m256i xa = _mm256_xor_si256(others[i], a);
            y[i] = _mm256_xor_si256(_mm256_add_epi32(_mm256_andnot_si256(hOut, xa), c),
                                    _mm256_and_si256(xa, hIn));
        }
    }
    // A rotating field's add changes nothing, so its rotation starts from the bytes read.
    auto pair = [&](const std::uint32_t* n, const std::uint32_t* m, const std::uint32_t* l,
                    const std::uint32_t* r) QC_AVX2_INLINE {
        const __m256i vn = Load(n), vm = Load(m), vl = Load(l), vr = Load(r);
        for (int i = 0; i < N; ++i) {
            y[i] = _mm256_or_si256(
                y[i], _mm256_or_si256(_mm256_and_si256(_mm256_sllv_epi32(others[i], vn), vl),
                                      _mm256_and_si256(_mm256_srlv_epi32(others[i], vm), vr)));
        }
    };
    pair(v.n1[q], v.m1[q], v.l1[q], v.r1[q]);
    if constexpr (kSecondPair)
        pair(v.n2[q], v.m2[q], v.l2[q], v.r2[q]);
    const __m256i c0 = Load(v.compact[4 * q]), c1 = Load(v.compact[4 * q + 2]);
    for (int i = 0; i < N; ++i) {
        std::uint8_t* at = data + i * kPeriodBytes + q * 4 * kBlockBytes;
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(at),
            _mm256_shuffle_epi8(_mm256_blend_epi32(longs[i], y[i], kSecondHalves), c0));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(at + 2 * kBlockBytes),
            _mm256_shuffle_epi8(_mm256_blend_epi32(y[i], longs[i], kSecondHalves), c1));
    }
}

template <bool kSecondPair>
QC_AVX2 void Run(const BlockTables& v, std::uint8_t* data, std::size_t periods) {
    constexpr int kTogether = 1;
    std::size_t p = 0;
    for (; p + kTogether <= periods; p += kTogether, data += kTogether * kPeriodBytes) {
        Quads<kTogether, kSecondPair>(v, 0, data);
        Quads<kTogether, kSecondPair>(v, 1, data);
    }
    for (; p < periods; ++p, data += kPeriodBytes) {
        Quads<1, kSecondPair>(v, 0, data);
        Quads<1, kSecondPair>(v, 1, data);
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

#include <immintrin.h>

#include "cipher/fast_run_kernels.h"

namespace cipher::fastrun {
namespace {

#define QC_AVX2 __attribute__((target("avx2")))
#define QC_AVX2_INLINE __attribute__((target("avx2"), always_inline))

QC_AVX2_INLINE inline __m256i Load(const void* p) {
    return _mm256_load_si256(static_cast<const __m256i*>(p));
}

// One quad's constants, read from the plan once for the whole stretch: the stores go through
// a byte pointer, which could alias the plan, so constants read in the loop are read again on
// every period.
struct QuadConstants {
    __m256i e0, e1, longA, longC, longN, longM, keep, shIn, sa, sc;
    __m256i n1, m1, l1, r1, n2, m2, l2, r2, c0, c1;
};

template <bool kSecondPair>
QC_AVX2_INLINE inline QuadConstants LoadQuad(const BlockTables& v, int q) {
    QuadConstants k{};
    k.e0 = Load(v.expand[4 * q]);
    k.e1 = Load(v.expand[4 * q + 2]);
    k.longA = Load(v.longA[q]);
    k.longC = Load(v.longC[q]);
    k.longN = Load(v.longN[q]);
    k.longM = Load(v.longM[q]);
    // Inverted here, an and takes its constant from memory where an and-not cannot.
    k.keep = _mm256_xor_si256(Load(v.shOut[q]), _mm256_set1_epi32(-1));
    k.shIn = Load(v.shIn[q]);
    k.sa = Load(v.sa[q]);
    k.sc = Load(v.sc[q]);
    k.n1 = Load(v.n1[q]);
    k.m1 = Load(v.m1[q]);
    k.l1 = Load(v.l1[q]);
    k.r1 = Load(v.r1[q]);
    if constexpr (kSecondPair) {
        k.n2 = Load(v.n2[q]);
        k.m2 = Load(v.m2[q]);
        k.l2 = Load(v.l2[q]);
        k.r2 = Load(v.r2[q]);
    }
    k.c0 = Load(v.compact[4 * q]);
    k.c1 = Load(v.compact[4 * q + 2]);
    return k;
}

// Four blocks of each of N periods: shuffled into lanes, eight longs blended into one register
// and the others into another, the add and the rotations of each, blended and shuffled back.
// Each constant serves all N periods at once; nothing is written before everything is read.
template <int N, bool kSecondPair>
QC_AVX2_INLINE inline void Quads(const QuadConstants& k, std::uint8_t* data) {
    constexpr int kSecondHalves = 0xCC;  // dwords 2, 3, 6 and 7
    __m256i longs[N], others[N], y[N];
    for (int i = 0; i < N; ++i) {
        const std::uint8_t* at = data + i * kPeriodBytes;
        const __m256i x0 =
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), k.e0);
        const __m256i x1 = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2 * kBlockBytes)), k.e1);
        longs[i] = _mm256_blend_epi32(x0, x1, kSecondHalves);
        others[i] = _mm256_blend_epi32(x1, x0, kSecondHalves);
    }
    for (int i = 0; i < N; ++i) {
        const __m256i s = _mm256_add_epi32(_mm256_xor_si256(longs[i], k.longA), k.longC);
        longs[i] = _mm256_or_si256(_mm256_sllv_epi32(s, k.longN), _mm256_srlv_epi32(s, k.longM));
    }
    for (int i = 0; i < N; ++i) {
        const __m256i xa = _mm256_xor_si256(others[i], k.sa);
        y[i] = _mm256_xor_si256(_mm256_add_epi32(_mm256_and_si256(xa, k.keep), k.sc),
                                _mm256_and_si256(xa, k.shIn));
    }
    // A rotating field's add changes nothing, so its rotation starts from the bytes read.
    auto pair = [&](__m256i n, __m256i m, __m256i l, __m256i r) QC_AVX2_INLINE {
        for (int i = 0; i < N; ++i) {
            y[i] = _mm256_or_si256(
                y[i], _mm256_or_si256(_mm256_and_si256(_mm256_sllv_epi32(others[i], n), l),
                                      _mm256_and_si256(_mm256_srlv_epi32(others[i], m), r)));
        }
    };
    pair(k.n1, k.m1, k.l1, k.r1);
    if constexpr (kSecondPair)
        pair(k.n2, k.m2, k.l2, k.r2);
    for (int i = 0; i < N; ++i) {
        std::uint8_t* at = data + i * kPeriodBytes;
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(at),
            _mm256_shuffle_epi8(_mm256_blend_epi32(longs[i], y[i], kSecondHalves), k.c0));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(at + 2 * kBlockBytes),
            _mm256_shuffle_epi8(_mm256_blend_epi32(y[i], longs[i], kSecondHalves), k.c1));
    }
}

template <bool kSecondPair>
QC_AVX2 void Run(const BlockTables& v, std::uint8_t* data, std::size_t periods) {
    const QuadConstants k0 = LoadQuad<kSecondPair>(v, 0);
    const QuadConstants k1 = LoadQuad<kSecondPair>(v, 1);
    // Two periods a turn read the constants that are not kept in registers once for both;
    // four spill the periods' own values.
    constexpr int kTogether = 2;
    std::size_t p = 0;
    for (; p + kTogether <= periods; p += kTogether, data += kTogether * kPeriodBytes) {
        Quads<kTogether, kSecondPair>(k0, data);
        Quads<kTogether, kSecondPair>(k1, data + 4 * kBlockBytes);
    }
    for (; p < periods; ++p, data += kPeriodBytes) {
        Quads<1, kSecondPair>(k0, data);
        Quads<1, kSecondPair>(k1, data + 4 * kBlockBytes);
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

#include <immintrin.h>

#include "cipher/fast_run_kernels.h"

namespace cipher::fastrun {

#define QC_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace {

// Bytes from either of two registers by index: two single-register permutes, the second
// merged under a mask, cost less here than one two-register permute.
QC_AVX512 inline __m512i Permute(__m512i first, __m512i second, __m512i index,
                                 __mmask64 fromSecond) {
    return _mm512_mask_permutexvar_epi8(_mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, first),
                                        fromSecond, index, second);
}

// Stretches up to 1 MiB are taken to be in the cache (a tile of fused runs, a share of a
// small data set).
constexpr std::size_t kCachedPeriods = (std::size_t{1} << 20) / kPeriodBytes;

}  // namespace

// Two registers per period: 16 longs as dwords, 16 words and 32 bytes as 16-bit lanes. Byte
// permutes across the whole 128 bytes gather and scatter them, with the big-endian order
// turned round on the way in and back on the way out.
QC_AVX512 void RunPeriodsAvx512(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods) {
    const Avx512Tables& t = plan.avx512;
    const __m512i inLong = _mm512_load_si512(t.inLong);
    const __m512i inWordByte = _mm512_load_si512(t.inWordByte);
    const __m512i out0 = _mm512_load_si512(t.out0);
    const __m512i out1 = _mm512_load_si512(t.out1);
    const __mmask64 inLongHigh = t.inLongHigh, inWordByteHigh = t.inWordByteHigh;
    const __mmask64 out0High = t.out0High, out1High = t.out1High;
    const __m512i longA = _mm512_load_si512(t.longA);
    const __m512i longC = _mm512_load_si512(t.longC);
    const __m512i longRot = _mm512_load_si512(t.longRot);
    const __m512i a = _mm512_load_si512(t.a);
    const __m512i h = _mm512_load_si512(t.h);
    const __m512i c = _mm512_load_si512(t.cNoTop);
    const __m512i ac = _mm512_load_si512(t.ac);
    const __m512i n = _mm512_load_si512(t.n);
    const __m512i m = _mm512_load_si512(t.m);
    const __m512i m1 = _mm512_load_si512(t.m1);
    const __m512i m2 = _mm512_load_si512(t.m2);
    // Truth tables of the three-input logic, inputs (x, y, z) = (0xF0, 0xCC, 0xAA).
    constexpr int kXorAndNot = 0x14;  // (x ^ y) & ~z
    constexpr int kXorAnd = 0x28;     // (x ^ y) & z
    constexpr int kSelect = 0xE2;     // y ? x : z, bit by bit
    auto period = [&](std::uint8_t * at) QC_AVX512 __attribute__((always_inline)) {
        const __m512i d0 = _mm512_loadu_si512(at);
        const __m512i d1 = _mm512_loadu_si512(at + 64);
        __m512i l = Permute(d0, d1, inLong, inLongHigh);
        const __m512i w = Permute(d0, d1, inWordByte, inWordByteHigh);
        l = _mm512_maskz_rolv_epi32(0xFFFF, _mm512_add_epi32(_mm512_xor_si512(l, longA), longC),
                                    longRot);
        __m512i s = _mm512_add_epi16(_mm512_ternarylogic_epi32(w, a, h, kXorAndNot), c);
        s = _mm512_xor_si512(s, _mm512_ternarylogic_epi32(w, ac, h, kXorAnd));
        // K, M1 and M2 split every lane's bits: each bit takes s, s << n or s >> m.
        __m512i y = _mm512_ternarylogic_epi32(_mm512_sllv_epi16(s, n), m1, s, kSelect);
        y = _mm512_ternarylogic_epi32(_mm512_srlv_epi16(s, m), m2, y, kSelect);
        _mm512_storeu_si512(at, Permute(l, y, out0, out0High));
        _mm512_storeu_si512(at + 64, Permute(l, y, out1, out1High));
    };
    // Two periods a turn (the compiler then reads the next period before the last write of
    // this one) is a fifth faster on data in the cache that is not aligned on 64 bytes, but
    // two fifths slower on data coming from memory: one or the other by the stretch's size.
    if (periods <= kCachedPeriods) {
#pragma GCC unroll 2
        for (std::size_t i = 0; i < periods; ++i)
            period(data + i * kPeriodBytes);
    } else {
#pragma GCC unroll 1
        for (std::size_t i = 0; i < periods; ++i)
            period(data + i * kPeriodBytes);
    }
}

}  // namespace cipher::fastrun

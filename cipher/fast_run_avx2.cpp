#include <immintrin.h>

#include <cstring>

#include "cipher/fast_run_plan.h"

namespace cipher::fastrun {
namespace {

#define QC_AVX2 __attribute__((target("avx2")))
#define QC_AVX2_INLINE __attribute__((target("avx2"), always_inline))

QC_AVX2_INLINE inline __m256i Load(const void* p) {
    return _mm256_load_si256(static_cast<const __m256i*>(p));
}

QC_AVX2_INLINE inline __m256i LoadWindows(const Avx2Tables& v, const std::uint8_t* p, int j) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + v.window[2 * j]));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + v.window[2 * j + 1]));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// One period. Each 128-bit lane takes four groups from a 16-byte window that starts at the
// first of them; the windows are all read before any is written, and each is written back in
// order, so the bytes a window writes past its own groups are overwritten by the next one.
// The last window's bytes past the period are put back as they were read. So it reads and
// writes up to 15 bytes past the period, leaving them unchanged.
//
// `first` holds the first two window pairs, read beforehand; when `next` is given, those of
// the next period are read into it before this one writes, since a read that overlaps a
// write just made waits for it to reach the cache.
QC_AVX2_INLINE inline void Period(const Avx2Tables& v, const __m256i& keepLast, std::uint8_t* p,
                                  const __m256i* first, __m256i* next) {
    __m256i y[8];
    __m256i lastWindows = _mm256_setzero_si256();
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        const __m256i windows = j < 2 ? first[j] : LoadWindows(v, p, j);
        if (j == 7)
            lastWindows = windows;
        const __m256i x = _mm256_shuffle_epi8(windows, Load(v.expand[j]));
        const __m256i h = Load(v.h + 8 * j);
        const __m256i xa = _mm256_xor_si256(x, Load(v.a + 8 * j));
        __m256i s = _mm256_add_epi32(_mm256_andnot_si256(h, xa), Load(v.cNoTop + 8 * j));
        s = _mm256_xor_si256(s, _mm256_and_si256(_mm256_xor_si256(x, Load(v.ac + 8 * j)), h));
        __m256i r = _mm256_and_si256(s, Load(v.k + 8 * j));
        r = _mm256_or_si256(
            r, _mm256_and_si256(_mm256_sllv_epi32(s, Load(v.n + 8 * j)), Load(v.m1 + 8 * j)));
        r = _mm256_or_si256(
            r, _mm256_and_si256(_mm256_srlv_epi32(s, Load(v.m + 8 * j)), Load(v.m2 + 8 * j)));
        y[j] = _mm256_shuffle_epi8(r, Load(v.compact[j]));
    }
    y[7] = _mm256_blendv_epi8(y[7], lastWindows, keepLast);
    if (next != nullptr) {
        // Lanes 0-3 of a period lie within its first 64 bytes.
        next[0] = LoadWindows(v, p + kPeriodBytes, 0);
        next[1] = LoadWindows(v, p + kPeriodBytes, 1);
    }
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + v.window[2 * j]),
                         _mm256_castsi256_si128(y[j]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + v.window[2 * j + 1]),
                         _mm256_extracti128_si256(y[j], 1));
    }
}

}  // namespace

QC_AVX2 void RunPeriodsAvx2(const PeriodPlan& plan, std::uint8_t* data, std::size_t periods) {
    if (periods == 0)
        return;
    const Avx2Tables& v = plan.avx2;
    alignas(32) std::uint8_t keep[32] = {};
    for (unsigned b = v.validBytesLast; b < 16; ++b)
        keep[16 + b] = 0xFF;
    const __m256i keepLast = Load(keep);
    // All periods but the last in place: each reaches into the next one.
    __m256i first[2] = {LoadWindows(v, data, 0), LoadWindows(v, data, 1)};
    for (std::size_t i = 0; i + 1 < periods; ++i, data += kPeriodBytes) {
        __m256i next[2];
        Period(v, keepLast, data, first, next);
        first[0] = next[0];
        first[1] = next[1];
    }
    // The last one in a copy, so that nothing past the stretch is read or written.
    alignas(32) std::uint8_t copy[kPeriodBytes + 32] = {};
    std::memcpy(copy, data, kPeriodBytes);
    first[0] = LoadWindows(v, copy, 0);
    first[1] = LoadWindows(v, copy, 1);
    Period(v, keepLast, copy, first, nullptr);
    std::memcpy(data, copy, kPeriodBytes);
}

}  // namespace cipher::fastrun

// The sliding slopes of a window of five over whole numbers, in single precision.
//
// For whole values y0 … y4 within ±kWholeSlopeBound the steps of a fit
// (64-bit sums of the 32-bit products k·y, yMean = sumY / 5, then
// (sumXY − 10·yMean) / 10 narrowed to a float) round only twice. The products
// and sums are exact, so sumY and sumXY are the whole numbers S and P; the
// product 10·yMean gives 2S back exactly (checked for every |S| ≤ 5·2^21), so
// the numerator is the whole number N = P − 2S = (y3 − y1) + 2·(y4 − y0),
// |N| < 2^24, exact in single precision too; and a whole number divided by 10
// never lies within a double rounding of a float's midpoint, so narrowing the
// 64-bit quotient gives the 32-bit quotient N / 10 (checked for every
// |N| ≤ 2^24). A zero numerator gives +0 there, as the sums that start from +0 do.
#include <cstddef>
#include <cstdint>

#include "exactness.hpp"
#include "line_fit.hpp"
#include "simd.hpp"

namespace scanalgo {
namespace {

static_assert(kDerivativeWindow == 5, "the numerator is the one of a window of five");
static_assert(3.0 * kWholeSlopeBound * 2.0 < 16777216.0, "every step of the numerator is exact in single precision");

#if SCAN_SSE2
// The slope of the window at y.
float wholeNumberSlope(const float* y) {
    const float outer = y[4] - y[0];
    const float numerator = (y[3] - y[1]) + (outer + outer);
    return numerator / 10.0f + 0.0f;
}

bool scalarWholeWithinBound(const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float value = values[i];
        if (!(value >= -kWholeSlopeBound && value <= kWholeSlopeBound)) return false;  // NaN fails too
        if (static_cast<float>(static_cast<std::int32_t>(value)) != value) return false;
    }
    return true;
}

// Whether values[0 … count) are all whole numbers within the bound: within it
// the round trip through a truncated int gives a value back just when it is
// whole; NaN fails the magnitude test.
bool wholeWithinBound(const float* values, std::size_t count) {
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 bound = _mm_set1_ps(kWholeSlopeBound);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 value = _mm_loadu_ps(values + i);
        const __m128 within = _mm_cmple_ps(_mm_and_ps(value, magnitudeMask), bound);
        const __m128 roundTrip = _mm_cmpeq_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(value)), value);
        if (_mm_movemask_ps(_mm_and_ps(within, roundTrip)) != 0xf) return false;
    }
    return scalarWholeWithinBound(values + i, count - i);
}

// The slopes of windows w … w + 3.
void fourWholeNumberSlopes(const float* values, float* out) {
    const __m128 outer = _mm_sub_ps(_mm_loadu_ps(values + 4), _mm_loadu_ps(values));
    const __m128 numerator = _mm_add_ps(_mm_sub_ps(_mm_loadu_ps(values + 3), _mm_loadu_ps(values + 1)),
                                        _mm_add_ps(outer, outer));
    _mm_storeu_ps(out, _mm_add_ps(_mm_div_ps(numerator, _mm_set1_ps(10.0f)), _mm_setzero_ps()));
}
#endif

#if SCAN_AVX_DISPATCH
// The slopes of windows 0 … 8·⌊windowCount / 8⌋ − 1, eight at a time, each
// window's first value tested as wholeWithinBound tests it (a curve of
// fractions, a first derivative, fails at once). Returns how many windows it
// took, or windowCount + 1 where a value failed.
SCAN_AVX std::size_t wholeNumberSlopesByEight(const float* values, std::size_t windowCount, float* out) {
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 bound = _mm256_set1_ps(kWholeSlopeBound);
    std::size_t w = 0;
    for (; w + 8 <= windowCount; w += 8) {
        const float* y = values + w;
        const __m256 first = _mm256_loadu_ps(y);
        const __m256 within = _mm256_cmp_ps(_mm256_and_ps(first, magnitudeMask), bound, _CMP_LE_OQ);
        const __m256 whole =
            _mm256_cmp_ps(_mm256_round_ps(first, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), first, _CMP_EQ_OQ);
        if (_mm256_movemask_ps(_mm256_and_ps(within, whole)) != 0xff) return windowCount + 1;
        const __m256 outer = _mm256_sub_ps(_mm256_loadu_ps(y + 4), first);
        const __m256 numerator = _mm256_add_ps(_mm256_sub_ps(_mm256_loadu_ps(y + 3), _mm256_loadu_ps(y + 1)),
                                               _mm256_add_ps(outer, outer));
        _mm256_storeu_ps(out + w, _mm256_add_ps(_mm256_div_ps(numerator, _mm256_set1_ps(10.0f)), _mm256_setzero_ps()));
    }
    return w;
}
#endif

}  // namespace

bool wholeNumberSlopes([[maybe_unused]] const float* values, [[maybe_unused]] std::size_t windowCount,
                       [[maybe_unused]] float* out, [[maybe_unused]] VectorPath path) {
#if SCAN_SSE2
    if (!takesSse2(path)) return false;
    const std::size_t valueCount = windowCount + static_cast<std::size_t>(kDerivativeWindow) - 1;
    std::size_t w = 0;
#if SCAN_AVX_DISPATCH
    if (path == VectorPath::Avx) {
        // The eight-wide slopes have tested values 0 … w − 1; the rest are tested here.
        w = wholeNumberSlopesByEight(values, windowCount, out);
        if (w > windowCount || !wholeWithinBound(values + w, valueCount - w)) return false;
    }
#endif
    if (path != VectorPath::Avx && !wholeWithinBound(values, valueCount)) return false;
    for (; w + 4 <= windowCount; w += 4) fourWholeNumberSlopes(values + w, out + w);
    for (; w < windowCount; ++w) out[w] = wholeNumberSlope(values + w);
    return true;
#else
    return false;
#endif
}

}  // namespace scanalgo

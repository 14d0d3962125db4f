// Least-squares line fits: through x/y pairs, through positions 0, 1, …, and
// the sliding fits of differentiation, whose vector paths are here.
#include "line_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include <scanalgo/curve_operations.hpp>

#include "exactness.hpp"
#include "preconditions.hpp"
#include "simd.hpp"

namespace scanalgo {
namespace {

#if SCAN_AVX_DISPATCH
// allFinite's vector part on AVX; returns how many values it took, or none
// (count + 1) where one of them is not finite.
SCAN_AVX std::size_t finitePrefixByEight(const float* values, std::size_t count) {
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 infinity = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    __m256 finite = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 magnitude = _mm256_and_ps(_mm256_loadu_ps(values + i), magnitudeMask);
        finite = _mm256_and_ps(finite, _mm256_cmp_ps(magnitude, infinity, _CMP_LT_OQ));  // false for NaN
    }
    return _mm256_movemask_ps(finite) == 0xff ? i : count + 1;
}
#endif

// Whether every one of values[0..count) is finite (neither NaN nor ±∞).
bool allFinite(const float* values, std::size_t count, [[maybe_unused]] VectorPath path) {
    std::size_t i = 0;
#if SCAN_AVX_DISPATCH
    if (path == VectorPath::Avx) {
        i = finitePrefixByEight(values, count);
        if (i > count) return false;
    }
#endif
#if SCAN_SSE2
    if (path == VectorPath::Sse2) {
        const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
        __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (; i + 4 <= count; i += 4) {
            const __m128 magnitude = _mm_and_ps(_mm_loadu_ps(values + i), magnitudeMask);
            finite = _mm_and_ps(finite, _mm_cmplt_ps(magnitude, infinity));  // false for NaN
        }
        if (_mm_movemask_ps(finite) != 0xf) return false;
    }
#endif
    return std::all_of(values + i, values + count, [](float value) { return std::isfinite(value); });
}

void checkSpread(double spread) {
    checkCondition(!isNearlyEqual(static_cast<float>(spread), 0.0f, 0.0001f), "sumXX - n * xMean * xMean == 0");
}

// The least-squares steps shared by every fit: 64-bit sums of 32-bit products,
// then the spread test, slope and intercept, each narrowed as it is stored.
template <typename XAt, typename YAt>
void fitLine(std::size_t n, XAt xAt, YAt yAt, float& slope, float& intercept) {
    double sumX = 0.0, sumY = 0.0, sumXY = 0.0, sumXX = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const float x = xAt(k);
        const float y = yAt(k);
        sumX += static_cast<double>(x);
        sumY += static_cast<double>(y);
        sumXY += static_cast<double>(x * y);
        sumXX += static_cast<double>(x * x);
    }
    const double count = static_cast<double>(n);
    const double xMean = sumX / count;
    const double yMean = sumY / count;
    const double spread = sumXX - (count * xMean) * xMean;
    checkSpread(spread);
    slope = static_cast<float>((sumXY - (count * xMean) * yMean) / spread);
    intercept = static_cast<float>(yMean - static_cast<double>(slope) * xMean);
}

// Slope of the line through values[0..count-1] placed at x = 0, 1, 2, …
void fitPositions(const float* values, std::size_t count, float& slope, float& intercept) {
    fitLine(
        count, [](std::size_t k) { return static_cast<float>(k); }, [values](std::size_t k) { return values[k]; },
        slope, intercept);
}

// fitLine's terms for x = 0, 1, …, n − 1 that do not depend on y: the same for
// every window of a sliding fit, so they are worked out once, as fitLine does.
struct PositionTerms {
    static constexpr std::size_t kChunk = 64;
    static constexpr std::size_t kAnalysisWindow = static_cast<std::size_t>(kDerivativeWindow);

    double count;
    double countXMean;  // (count * xMean), as fitLine groups it
    double spread;

    explicit PositionTerms(std::size_t n) {
        double sumX = 0.0, sumXX = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const float x = static_cast<float>(k);
            sumX += static_cast<double>(x);
            sumXX += static_cast<double>(x * x);
        }
        count = static_cast<double>(n);
        const double xMean = sumX / count;
        countXMean = count * xMean;
        spread = sumXX - countXMean * xMean;
        checkSpread(spread);
    }

    // fitLine's slope through values[0..n-1]: its y sums in index order, its steps.
    float slope(const float* values, std::size_t n) const {
        double sumY = 0.0, sumXY = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const float y = values[k];
            sumY += static_cast<double>(y);
            sumXY += static_cast<double>(static_cast<float>(k) * y);
        }
        return slopeFromSums(sumY, sumXY);
    }

    // The slopes of `windowCount` windows of n values, window w starting at
    // values[w], a chunk of windows at a time so that many windows' sums (each
    // still in index order) and divisions are under way at once. The compiler
    // may then swap the operands of an addition, which picks a different NaN
    // when two meet; NaNs made by the arithmetic itself are all alike. The
    // vector paths also leave out the terms that finite values make +0, so
    // only a chunk that reads a NaN or an infinity is fitted window by window.
    void slopes(const float* values, std::size_t n, std::size_t windowCount, float* out, VectorPath path) const {
        const bool allValuesFinite = allFinite(values, windowCount + n - 1, path);
        for (std::size_t first = 0; first < windowCount; first += kChunk) {
            const std::size_t m = std::min(kChunk, windowCount - first);
            const float* chunk = values + first;
            if (!allValuesFinite && !allFinite(chunk, m + n - 1, path)) {
                for (std::size_t w = 0; w < m; ++w) out[first + w] = slope(chunk + w, n);
            } else if (n == kAnalysisWindow) {
                chunkSlopes<kAnalysisWindow>(chunk, n, m, out + first, path);
            } else {
                chunkSlopes<0>(chunk, n, m, out + first, path);
            }
        }
    }

    // The slopes of m windows of a chunk without NaN. FixedN is n when known
    // at compile time, else 0.
    template <std::size_t FixedN>
    void chunkSlopes(const float* values, std::size_t runtimeN, std::size_t m, float* out,
                     [[maybe_unused]] VectorPath path) const {
        if constexpr (FixedN != 0) {
            // Each window's sums unroll and stay in registers.
            std::size_t w = 0;
#if SCAN_AVX_DISPATCH
            if (path == VectorPath::Avx) w = slopesByFour<FixedN>(values, m, out);
#endif
#if SCAN_SSE2
            if (takesSse2(path)) {
                for (; w + 2 <= m; w += 2) slopesOfTwo<FixedN>(values + w, out + w);
            }
#endif
            for (; w < m; ++w) out[w] = slope(values + w, FixedN);
        } else {
            // Value by value across the chunk, the sums kept in arrays.
            double sumY[kChunk];
            double sumXY[kChunk];
            for (std::size_t w = 0; w < m; ++w) sumY[w] = sumXY[w] = 0.0;
            for (std::size_t k = 0; k < runtimeN; ++k) {
                const float x = static_cast<float>(k);
                for (std::size_t w = 0; w < m; ++w) {
                    const float y = values[w + k];
                    sumY[w] += static_cast<double>(y);
                    sumXY[w] += static_cast<double>(x * y);
                }
            }
            for (std::size_t w = 0; w < m; ++w) out[w] = slopeFromSums(sumY[w], sumXY[w]);
        }
    }

#if SCAN_SSE2
    // slope() of the windows at values and values + 1 (all finite), one per
    // double lane: the same products, sums in index order and both divisions.
    // The first product, 0·y, is ±0 for finite y, so sumXY is +0 after it; the
    // second, 1·y, is y.
    template <std::size_t N>
    void slopesOfTwo(const float* values, float* out) const {
        static_assert(N >= 2, "the first two terms are taken apart");
        const __m128d first = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values))));
        const __m128d second =
            _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + 1))));
        __m128d sumY = _mm_add_pd(_mm_add_pd(_mm_setzero_pd(), first), second);
        __m128d sumXY = _mm_add_pd(_mm_setzero_pd(), second);
        for (std::size_t k = 2; k < N; ++k) {
            const __m128 y = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + k)));
            sumY = _mm_add_pd(sumY, _mm_cvtps_pd(y));
            sumXY = _mm_add_pd(sumXY, _mm_cvtps_pd(_mm_mul_ps(_mm_set1_ps(static_cast<float>(k)), y)));
        }
        const __m128d yMean = _mm_div_pd(sumY, _mm_set1_pd(count));
        const __m128d slopes =
            _mm_div_pd(_mm_sub_pd(sumXY, _mm_mul_pd(_mm_set1_pd(countXMean), yMean)), _mm_set1_pd(spread));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(_mm_cvtpd_ps(slopes)));
    }
#endif

#if SCAN_AVX_DISPATCH
    // slope() of windows 0 … m − 1 (all finite) four at a time, one per double
    // lane, as slopesOfTwo takes them; returns how many it took.
    template <std::size_t N>
    SCAN_AVX std::size_t slopesByFour(const float* values, std::size_t m, float* out) const {
        static_assert(N >= 2, "the first two terms are taken apart");
        std::size_t w = 0;
        for (; w + 4 <= m; w += 4) {
            const __m256d first = _mm256_cvtps_pd(_mm_loadu_ps(values + w));
            const __m256d second = _mm256_cvtps_pd(_mm_loadu_ps(values + w + 1));
            __m256d sumY = _mm256_add_pd(_mm256_add_pd(_mm256_setzero_pd(), first), second);
            __m256d sumXY = _mm256_add_pd(_mm256_setzero_pd(), second);
            for (std::size_t k = 2; k < N; ++k) {
                const __m128 y = _mm_loadu_ps(values + w + k);
                sumY = _mm256_add_pd(sumY, _mm256_cvtps_pd(y));
                sumXY = _mm256_add_pd(sumXY, _mm256_cvtps_pd(_mm_mul_ps(_mm_set1_ps(static_cast<float>(k)), y)));
            }
            const __m256d yMean = _mm256_div_pd(sumY, _mm256_set1_pd(count));
            const __m256d slopes = _mm256_div_pd(_mm256_sub_pd(sumXY, _mm256_mul_pd(_mm256_set1_pd(countXMean), yMean)),
                                                 _mm256_set1_pd(spread));
            _mm_storeu_ps(out + w, _mm256_cvtpd_ps(slopes));
        }
        return w;
    }
#endif

    float slopeFromSums(double sumY, double sumXY) const {
        const double yMean = sumY / count;
        return static_cast<float>((sumXY - countXMean * yMean) / spread);
    }
};

}  // namespace

bool isNearlyEqual(float a, float b, float tolerance) { return tolerance >= std::fabs(a - b); }

void linearRegression(const SampleVector& xpoint, const SampleVector& ypoint, float& slope, float& intercept) {
    checkCondition(ypoint.size() >= xpoint.size(), "linearRegression: fewer y values than x values");
    fitLine(
        xpoint.size(), [&xpoint](std::size_t k) { return xpoint[k]; }, [&ypoint](std::size_t k) { return ypoint[k]; },
        slope, intercept);
}

void linearFit(const float* values, std::int32_t count, float& slope, float& intercept) {
    checkCondition(count >= 0, "linearFit: count is negative");
    checkCondition(values != nullptr || count == 0, "linearFit: values is null");
    fitPositions(values, static_cast<std::size_t>(count), slope, intercept);
}

SampleVector getWindow(const SampleVector& curve, std::int32_t centre, std::int32_t size) {
    checkCondition(size > 0 && size % 2 == 1, "getWindow: size must be positive and odd");
    const std::int64_t first = static_cast<std::int64_t>(centre) - size / 2;
    checkCondition(first >= 0 && first + size <= static_cast<std::int64_t>(curve.size()), [&] {
        return "getWindow: window of " + std::to_string(size) + " around " + std::to_string(centre) +
               " lies outside the curve of " + std::to_string(curve.size()) + " values";
    });
    const auto begin = curve.begin() + static_cast<std::ptrdiff_t>(first);
    return SampleVector(begin, begin + size);
}

void slidingSlopes(const float* values, std::size_t window, std::size_t windowCount, float* out, VectorPath path) {
    if (window == static_cast<std::size_t>(kDerivativeWindow) && wholeNumberSlopes(values, windowCount, out, path)) return;
    const PositionTerms positions(window);
    positions.slopes(values, window, windowCount, out, path);
}

}  // namespace scanalgo

// Float sums in index order, and their exact whole-number forms on SSE2 and AVX.
#include "whole_sums.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <scanalgo/scan_geometry.hpp>

#include "exactness.hpp"
#include "simd.hpp"

namespace scanalgo {
namespace {

#if SCAN_SSE2 || SCAN_AVX_DISPATCH
// The vector sums' last values, from j on, one at a time, and then the bound
// on the whole sum that makes every float addition exact; none where it fails.
std::optional<SumBelowLimit> finishExactWholeSum(const float* values, std::size_t j, std::size_t count, float limit,
                                                 std::int64_t sum, std::int64_t counted, float largest) {
    for (; j < count; ++j) {
        const float value = values[j];
        if (!(value < limit)) continue;
        if (!(std::fabs(value) <= kExactIntegerBound) || std::trunc(value) != value) return std::nullopt;
        sum += static_cast<std::int64_t>(value);
        ++counted;
        largest = std::max(largest, std::fabs(value));
    }
    if (static_cast<double>(largest) * static_cast<double>(counted) > static_cast<double>(kExactIntegerBound)) {
        return std::nullopt;
    }
    return SumBelowLimit{static_cast<float>(sum), static_cast<std::int32_t>(counted)};
}
#endif

#if SCAN_SSE2
// The sum of the values below the limit where they are whole numbers whose
// magnitudes add up to at most 2^24. Then every partial sum is a whole number
// within ±2^24, so every float addition is exact, the order does not matter
// and the integer sum is the float sum: four lanes of int32 (they cannot
// overflow within that bound) instead of one long chain of additions.
// None where the values do not allow it.
std::optional<SumBelowLimit> exactWholeSumBelow(const float* values, std::size_t count, float limit) {
    const __m128 limits = _mm_set1_ps(limit);
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128i sums = _mm_setzero_si128();
    __m128i counts = _mm_setzero_si128();
    __m128 notWhole = _mm_setzero_ps();
    __m128 largestMagnitude = _mm_setzero_ps();
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m128 chunk = _mm_loadu_ps(values + j);
        const __m128 below = _mm_cmplt_ps(chunk, limits);  // false for NaN
        // Truncation gives the value back just when it is whole and within
        // the int range; beyond it, 0x80000000 gives −2^31, which then fails
        // the magnitude bound.
        const __m128i whole = _mm_cvttps_epi32(chunk);
        notWhole = _mm_or_ps(notWhole, _mm_andnot_ps(_mm_cmpeq_ps(_mm_cvtepi32_ps(whole), chunk), below));
        sums = _mm_add_epi32(sums, _mm_and_si128(whole, _mm_castps_si128(below)));
        counts = _mm_sub_epi32(counts, _mm_castps_si128(below));
        largestMagnitude = _mm_max_ps(largestMagnitude, _mm_and_ps(_mm_and_ps(chunk, magnitudeMask), below));
    }
    if (_mm_movemask_ps(notWhole) != 0) return std::nullopt;
    std::int32_t laneSums[4];
    std::int32_t laneCounts[4];
    float laneMagnitudes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(laneSums), sums);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(laneCounts), counts);
    _mm_storeu_ps(laneMagnitudes, largestMagnitude);
    std::int64_t sum = 0;
    std::int64_t counted = 0;
    float largest = 0.0f;
    for (std::size_t l = 0; l < 4; ++l) {
        sum += laneSums[l];
        counted += laneCounts[l];
        largest = std::max(largest, laneMagnitudes[l]);
    }
    return finishExactWholeSum(values, j, count, limit, sum, counted, largest);
}
#endif

#if SCAN_AVX_DISPATCH
// exactWholeSumBelow eight lanes at a time. Within its bound every partial
// sum, in whatever order, is a whole number within ±2^24, so float lanes add
// as exactly as int lanes would, and so do the counts.
SCAN_AVX std::optional<SumBelowLimit> exactWholeSumBelowByEight(const float* values, std::size_t count, float limit) {
    if (count >= (std::size_t{1} << 24)) return std::nullopt;  // the float counts would no longer be exact
    const __m256 limits = _mm256_set1_ps(limit);
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 one = _mm256_set1_ps(1.0f);
    __m256 sums = _mm256_setzero_ps();
    __m256 counts = _mm256_setzero_ps();
    __m256 notWhole = _mm256_setzero_ps();
    __m256 largestMagnitude = _mm256_setzero_ps();
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m256 chunk = _mm256_loadu_ps(values + j);
        const __m256 below = _mm256_cmp_ps(chunk, limits, _CMP_LT_OQ);  // false for NaN
        const __m256 whole = _mm256_round_ps(chunk, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        notWhole = _mm256_or_ps(notWhole, _mm256_andnot_ps(_mm256_cmp_ps(whole, chunk, _CMP_EQ_OQ), below));
        sums = _mm256_add_ps(sums, _mm256_and_ps(chunk, below));
        counts = _mm256_add_ps(counts, _mm256_and_ps(one, below));
        largestMagnitude = _mm256_max_ps(largestMagnitude, _mm256_and_ps(_mm256_and_ps(chunk, magnitudeMask), below));
    }
    if (_mm256_movemask_ps(notWhole) != 0) return std::nullopt;
    float laneSums[8];
    float laneCounts[8];
    float laneMagnitudes[8];
    _mm256_storeu_ps(laneSums, sums);
    _mm256_storeu_ps(laneCounts, counts);
    _mm256_storeu_ps(laneMagnitudes, largestMagnitude);
    // Whole values of at most 2^24 in magnitude (or the test below fails):
    // each lane's is a whole number, its sum exact in 64 bits.
    std::int64_t sum = 0;
    std::int64_t counted = 0;
    float largest = 0.0f;
    for (std::size_t l = 0; l < 8; ++l) {
        if (!(laneMagnitudes[l] <= kExactIntegerBound)) return std::nullopt;  // also rules out ±∞ lane sums
        sum += static_cast<std::int64_t>(laneSums[l]);
        counted += static_cast<std::int64_t>(laneCounts[l]);
        largest = std::max(largest, laneMagnitudes[l]);
    }
    return finishExactWholeSum(values, j, count, limit, sum, counted, largest);
}
#endif

}  // namespace

SumBelowLimit sumBelowLimit(const float* values, std::size_t count, float limit, [[maybe_unused]] VectorPath path) {
#if SCAN_AVX_DISPATCH
    if (path == VectorPath::Avx) {
        if (const std::optional<SumBelowLimit> exact = exactWholeSumBelowByEight(values, count, limit)) return *exact;
    }
#endif
#if SCAN_SSE2
    if (path == VectorPath::Sse2) {
        if (const std::optional<SumBelowLimit> exact = exactWholeSumBelow(values, count, limit)) return *exact;
    }
#endif
    float sum = 0.0f;
    std::int32_t counted = 0;
    for (std::size_t j = 0; j < count; ++j) {
        if (values[j] < limit) {
            sum = sum + values[j];
            ++counted;
        }
    }
    return {sum, counted};
}


#if SCAN_AVX_DISPATCH
namespace {

// The sum of all eight lanes in every lane (exact for the sums below, in any order).
SCAN_AVX __m256 sumAcrossLanes(__m256 lanes) {
    lanes = _mm256_add_ps(lanes, _mm256_permute2f128_ps(lanes, lanes, 1));
    lanes = _mm256_add_ps(lanes, _mm256_permute_ps(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm256_add_ps(lanes, _mm256_permute_ps(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
}

// The largest of the eight lanes in every lane (none of them NaN).
SCAN_AVX __m256 largestAcrossLanes(__m256 lanes) {
    lanes = _mm256_max_ps(lanes, _mm256_permute2f128_ps(lanes, lanes, 1));
    lanes = _mm256_max_ps(lanes, _mm256_permute_ps(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm256_max_ps(lanes, _mm256_permute_ps(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
}

// The sum of values[0 … count) where they are whole numbers whose magnitudes
// add up to at most 2^24: then every partial sum, in whatever order, is a
// whole number within ±2^24, every float addition is exact, and eight lanes
// give the plain order's sum (+0 where it is zero, as x + −x is). False where
// the values do not allow it: NaN is not whole, and ±∞ fails the bound. The
// last values are read with a mask, its other lanes as +0.
SCAN_AVX bool exactWholeSumByEight(const float* values, std::size_t count, float& sum) {
    static const std::int32_t kLaneMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 sums = _mm256_setzero_ps();
    __m256 notWhole = _mm256_setzero_ps();
    __m256 largestMagnitude = _mm256_setzero_ps();
    const auto take = [&](__m256 chunk) SCAN_AVX {
        const __m256 whole = _mm256_round_ps(chunk, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        notWhole = _mm256_or_ps(notWhole, _mm256_cmp_ps(whole, chunk, _CMP_NEQ_UQ));  // true for NaN
        sums = _mm256_add_ps(sums, chunk);
        largestMagnitude = _mm256_max_ps(largestMagnitude, _mm256_and_ps(chunk, magnitudeMask));
    };
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8) take(_mm256_loadu_ps(values + j));
    if (j < count) {
        const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLaneMasks + 8 - (count - j)));
        take(_mm256_maskload_ps(values + j, lanes));
    }
    if (_mm256_movemask_ps(notWhole) != 0) return false;
    const float total = _mm_cvtss_f32(_mm256_castps256_ps128(sumAcrossLanes(sums)));
    const float largest = _mm_cvtss_f32(_mm256_castps256_ps128(largestAcrossLanes(largestMagnitude)));
    // NaN-free here, so a ±∞ value fails this test.
    if (!(static_cast<double>(largest) * static_cast<double>(count) <= static_cast<double>(kExactIntegerBound))) {
        return false;
    }
    sum = total;
    return true;
}

}  // namespace
#endif

float sumInOrder(const float* values, std::size_t count, [[maybe_unused]] VectorPath path) {
    float sum = 0.0f;
#if SCAN_AVX_DISPATCH
    if (path == VectorPath::Avx && exactWholeSumByEight(values, count, sum)) return sum;
#endif
    for (std::size_t j = 0; j < count; ++j) sum = sum + values[j];
    return sum;
}

}  // namespace scanalgo

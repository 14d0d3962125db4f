// The baseline of the display curve: the mean of the values below the first
// limit of 500, 550, … under which enough of them lie.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include <scanalgo/curve_operations.hpp>

#include "baseline_limit.hpp"
#include "exactness.hpp"
#include "path_operations.hpp"
#include "preconditions.hpp"
#include "simd.hpp"

namespace scanalgo {

std::optional<float> firstBaselineLimitAbove(float value) {
    if (std::isnan(value)) return std::nullopt;  // no limit is ever above NaN
    if (!(value >= kFirstBaselineLimit)) return kFirstBaselineLimit;
    // Below 2^24 every limit is a whole multiple of 50 that the float sums hit
    // exactly, so the first one above the value follows from one division (in
    // double, far from rounding across a whole number of steps).
    constexpr float kExactLimitsBelow = kExactIntegerBound - 2.0f * kBaselineLimitStep;
    if (value < kExactLimitsBelow) {
        const double start = static_cast<double>(kFirstBaselineLimit);
        const double stride = static_cast<double>(kBaselineLimitStep);
        const double steps = std::floor((static_cast<double>(value) - start) / stride) + 1.0;
        return static_cast<float>(start + steps * stride);
    }
    float limit = kFirstBaselineLimit;
    while (!(limit > value)) {
        const float next = limit + kBaselineLimitStep;
        if (next == limit) return std::nullopt;  // 50 is below half an ulp: the limit has stalled
        const float step = next - limit;
        const float binadeEnd = std::ldexp(1.0f, std::ilogb(limit) + 1);
        // Inside one binade the rounded step is constant once two steps agree
        // (only a tie can change it, and then just for the first step); jump
        // over such a run while every sum stays below the binade's end.
        if (next + kBaselineLimitStep < binadeEnd && (next + kBaselineLimitStep) - next == step) {
            const double start = static_cast<double>(limit);
            const double stride = static_cast<double>(step);
            const double stepsNeeded = std::floor((static_cast<double>(value) - start) / stride) + 1.0;
            const double stepsSafe =
                std::ceil((static_cast<double>(binadeEnd) - static_cast<double>(kBaselineLimitStep) - start) / stride);
            const double steps = std::min(stepsNeeded, stepsSafe);
            if (steps >= 1.0) {
                limit = static_cast<float>(start + steps * stride);
                continue;
            }
        }
        limit = next;
    }
    return limit;
}

namespace {

constexpr std::size_t kThresholdGroups = 16;
constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();

// What one pass over the values tells the selection.
struct ValueSurvey {
    std::size_t countable;        // the values that are not NaN
    float sixteenthLargestBound;  // at or below the 16th largest of them
};

// The bound is the smallest of the maxima of 16 interleaved groups. Each
// maximum is a value of its own (−∞ for a group without any), so 16 values are
// at least as large.
#if SCAN_AVX_DISPATCH
// surveyValues' vector part on AVX, groups 0 … 7 and 8 … 15 in two vectors;
// NaNs are counted as floats, exact far beyond any curve's length. Returns
// how many values it took.
SCAN_AVX std::size_t surveyByEight(const float* values, std::size_t count, float* maxima, std::size_t& nanCount) {
    __m256 lanes[2] = {_mm256_set1_ps(kNegativeInfinity), _mm256_set1_ps(kNegativeInfinity)};
    __m256 nans = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    std::size_t j = 0;
    for (; j + kThresholdGroups <= count && j < (std::size_t{1} << 24); j += kThresholdGroups) {
        for (std::size_t v = 0; v < 2; ++v) {
            const __m256 chunk = _mm256_loadu_ps(values + j + 8 * v);
            // MAXPS passes on its second operand when either is NaN: the maximum so far.
            lanes[v] = _mm256_max_ps(chunk, lanes[v]);
            nans = _mm256_add_ps(nans, _mm256_and_ps(_mm256_cmp_ps(chunk, chunk, _CMP_UNORD_Q), one));
        }
    }
    _mm256_storeu_ps(maxima, lanes[0]);
    _mm256_storeu_ps(maxima + 8, lanes[1]);
    float laneNans[8];
    _mm256_storeu_ps(laneNans, nans);
    for (const float lane : laneNans) nanCount += static_cast<std::size_t>(lane);
    return j;
}
#endif

ValueSurvey surveyValues(const float* values, std::size_t count, [[maybe_unused]] VectorPath path) {
    float maxima[kThresholdGroups];
    std::fill(std::begin(maxima), std::end(maxima), kNegativeInfinity);
    std::size_t nanCount = 0;
    std::size_t j = 0;
#if SCAN_AVX_DISPATCH
    if (path == VectorPath::Avx) j = surveyByEight(values, count, maxima, nanCount);
#endif
#if SCAN_SSE2
    if (path == VectorPath::Sse2) {
        constexpr std::size_t kVectors = kThresholdGroups / 4;
        __m128 lanes[kVectors];
        for (__m128& lane : lanes) lane = _mm_set1_ps(kNegativeInfinity);
        __m128i nanLanes = _mm_setzero_si128();
        for (; j + kThresholdGroups <= count; j += kThresholdGroups) {
            for (std::size_t v = 0; v < kVectors; ++v) {
                const __m128 chunk = _mm_loadu_ps(values + j + 4 * v);
                // MAXPS passes on its second operand when either is NaN: the maximum so far.
                lanes[v] = _mm_max_ps(chunk, lanes[v]);
                nanLanes = _mm_sub_epi32(nanLanes, _mm_castps_si128(_mm_cmpunord_ps(chunk, chunk)));
            }
        }
        for (std::size_t v = 0; v < kVectors; ++v) _mm_storeu_ps(maxima + 4 * v, lanes[v]);
        std::int32_t nanCounts[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(nanCounts), nanLanes);
        for (const std::int32_t lane : nanCounts) nanCount += static_cast<std::size_t>(lane);
    }
#endif
    for (; j < count; ++j) {
        float& maximum = maxima[j % kThresholdGroups];
        if (std::isnan(values[j])) {
            ++nanCount;
        } else if (values[j] > maximum) {
            maximum = values[j];
        }
    }
    return {count - nanCount, *std::min_element(std::begin(maxima), std::end(maxima))};
}

// Writes the values at or above `bound` (never NaN) to out, which has room
// for `count`, and returns how many there are.
std::size_t collectAtOrAbove(const float* values, std::size_t count, float bound, float* out,
                             [[maybe_unused]] VectorPath path) {
    std::size_t j = 0;
    std::size_t collected = 0;
#if SCAN_SSE2
    if (takesSse2(path)) {
        const __m128 bounds = _mm_set1_ps(bound);
        for (; j + 4 <= count; j += 4) {
            auto atOrAbove = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(values + j), bounds)));
            for (; atOrAbove != 0; atOrAbove &= atOrAbove - 1) {
                out[collected++] = values[j + static_cast<std::size_t>(__builtin_ctz(atOrAbove))];
            }
        }
    }
#endif
    for (; j < count; ++j) {
        if (values[j] >= bound) out[collected++] = values[j];
    }
    return collected;
}

struct SumBelowLimit {
    float sum;
    std::int32_t count;
};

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

// sum = sum + value over the values below the limit, in index order, from +0.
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

}  // namespace

float computeBaseline(const SampleVector& curve, VectorPath path) {
    checkAvailable(path, "computeBaseline");
    checkCondition(!curve.empty(), "computeBaseline: the curve is empty");
    const std::size_t n = curve.size();
    const std::size_t target = n - 15 * n / 250;

    // The pass that stops is the first whose limit lies above the target-th
    // smallest countable value; NaN is never counted, index 0 never looked at.
    const float* values = curve.data() + 1;
    const std::size_t count = n - 1;
    const ValueSurvey survey = surveyValues(values, count, path);
    checkCondition(survey.countable >= target, [&] {
        return "computeBaseline: only " + std::to_string(survey.countable) + " of the " + std::to_string(n) +
               " values can be counted, " + std::to_string(target) + " are needed";
    });
    // That value is the rank-th largest. Where the rank is at most 16 (curves
    // of up to 283 values), only the values at or above a bound on the 16th
    // largest are candidates, usually a few dozen.
    const std::size_t rank = survey.countable - target + 1;
    // The candidates of a display curve's length fit on the stack.
    float nearby[kDisplayPointCount];
    SampleVector elsewhere;
    float* candidates = nearby;
    if (count > std::size(nearby)) {
        elsewhere.resize(count);
        candidates = elsewhere.data();
    }
    const std::size_t candidateCount = collectAtOrAbove(
        values, count, rank <= kThresholdGroups ? survey.sixteenthLargestBound : kNegativeInfinity, candidates, path);
    float* const targetValue = candidates + candidateCount - rank;
    std::nth_element(candidates, targetValue, candidates + candidateCount);
    const std::optional<float> limit = firstBaselineLimitAbove(*targetValue);
    checkCondition(limit.has_value(), "computeBaseline: too many values lie beyond every limit (2^30 and up)");

    const SumBelowLimit below = sumBelowLimit(values, count, *limit, path);
    return below.sum / static_cast<float>(below.count);
}

float computeBaseline(const SampleVector& curve) { return computeBaseline(curve, defaultVectorPath()); }

}  // namespace scanalgo

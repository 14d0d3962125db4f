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
#include "whole_sums.hpp"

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

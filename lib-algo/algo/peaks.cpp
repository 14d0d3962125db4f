// Baseline and peak detection on the display curve.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "baseline_limit.hpp"
#include "scan_analysis.hpp"
#include "simd.hpp"

namespace scanalgo {
namespace {

constexpr std::int32_t kCentreTolerance = 15;
constexpr std::int32_t kEdgeSpan = 20;
constexpr std::int32_t kEdgeWidening = 4;
// The widest reach of a peak's reads around its window centre.
constexpr std::int32_t kReachBeforeCentre = kCentreTolerance + kEdgeSpan + kEdgeWidening;
constexpr std::int32_t kReachAfterCentre = kCentreTolerance + kEdgeSpan - 1 + kEdgeWidening;

}  // namespace

std::optional<float> firstBaselineLimitAbove(float value) {
    if (std::isnan(value)) return std::nullopt;  // no limit is ever above NaN
    if (!(value >= kFirstBaselineLimit)) return kFirstBaselineLimit;
    // Below 2^24 every limit is a whole multiple of 50 that the float sums hit
    // exactly, so the first one above the value follows from one division (in
    // double, far from rounding across a whole number of steps).
    constexpr float kExactLimitsBelow = 16777216.0f - 2.0f * kBaselineLimitStep;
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

// A value at or below the 16th largest non-NaN value of values[0..count): the
// smallest of the maxima of 16 interleaved groups. Each maximum is a value of
// its own (−∞ for a group without any), so 16 values are at least as large.
float sixteenthLargestBound(const float* values, std::size_t count) {
    float maxima[kThresholdGroups];
    std::fill(std::begin(maxima), std::end(maxima), -std::numeric_limits<float>::infinity());
    std::size_t j = 0;
#if SCAN_SSE2
    __m128 lanes[kThresholdGroups / 4];
    for (__m128& lane : lanes) lane = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    for (; j + kThresholdGroups <= count; j += kThresholdGroups) {
        // MAXPS passes on its second operand when either is NaN: the maximum so far.
        for (std::size_t v = 0; v < kThresholdGroups / 4; ++v) {
            lanes[v] = _mm_max_ps(_mm_loadu_ps(values + j + 4 * v), lanes[v]);
        }
    }
    for (std::size_t v = 0; v < kThresholdGroups / 4; ++v) _mm_storeu_ps(maxima + 4 * v, lanes[v]);
#endif
    for (; j < count; ++j) {
        float& maximum = maxima[j % kThresholdGroups];
        if (values[j] > maximum) maximum = values[j];
    }
    return *std::min_element(std::begin(maxima), std::end(maxima));
}

}  // namespace

float computeBaseline(const SampleVector& curve) {
    checkCondition(!curve.empty(), "computeBaseline: the curve is empty");
    const std::size_t n = curve.size();
    const std::size_t target = n - 15 * n / 250;

    // The pass that stops is the first whose limit lies above the target-th
    // smallest countable value; NaN is never counted, index 0 never looked at.
    const float* values = curve.data() + 1;
    const std::size_t countable =
        static_cast<std::size_t>(std::count_if(values, values + (n - 1), [](float value) { return value == value; }));
    checkCondition(countable >= target, [&] {
        return "computeBaseline: only " + std::to_string(countable) + " of the " + std::to_string(n) +
               " values can be counted, " + std::to_string(target) + " are needed";
    });
    // That value is the rank-th largest. Where the rank is at most 16 (curves
    // of up to 283 values), only the values at or above a bound on the 16th
    // largest are candidates, usually a few dozen.
    const std::size_t rank = countable - target + 1;
    const float bound =
        rank <= kThresholdGroups ? sixteenthLargestBound(values, n - 1) : -std::numeric_limits<float>::infinity();
    SampleVector candidates;
    candidates.reserve(countable);
    std::copy_if(values, values + (n - 1), std::back_inserter(candidates), [bound](float value) { return value >= bound; });
    const auto targetValue = candidates.end() - static_cast<std::ptrdiff_t>(rank);
    std::nth_element(candidates.begin(), targetValue, candidates.end());
    const std::optional<float> limit = firstBaselineLimitAbove(*targetValue);
    checkCondition(limit.has_value(), "computeBaseline: too many values lie beyond every limit (2^30 and up)");

    float sum = 0.0f;
    std::int32_t count = 0;
    for (std::size_t j = 1; j < n; ++j) {
        if (curve[j] < *limit) {
            sum = sum + curve[j];
            ++count;
        }
    }
    return sum / static_cast<float>(count);
}

std::int32_t maxSecondDerivativeIndex(const SampleVector& secondDerivative, std::int32_t start, std::int32_t end) {
    checkCondition(start >= 0 && static_cast<std::size_t>(start) < secondDerivative.size() &&
                       (end <= start || static_cast<std::size_t>(end) <= secondDerivative.size()),
                   "maxSecondDerivativeIndex: range outside the second derivative");
    float best = secondDerivative[static_cast<std::size_t>(start)];
    std::int32_t bestIndex = start;
    for (std::int32_t i = start; i < end; ++i) {
        if (secondDerivative[static_cast<std::size_t>(i)] > best) {
            best = secondDerivative[static_cast<std::size_t>(i)];
            bestIndex = i;
        }
    }
    return bestIndex;
}

float peakArea(const SampleVector& curve, std::int32_t s, std::int32_t e) {
    checkCondition(s >= 0 && e >= 0 && static_cast<std::size_t>(s) < curve.size() &&
                       static_cast<std::size_t>(e) < curve.size(),
                   "peakArea: edges outside the curve");
    float sum = 0.0f;
    for (std::int32_t i = s; i < e; ++i) sum = sum + curve[static_cast<std::size_t>(i)];
    const float ends = curve[static_cast<std::size_t>(s)] + curve[static_cast<std::size_t>(e)];
    const float chord = ends * static_cast<float>(std::abs(e - s)) / 2.0f;
    return std::fabs(sum - chord);
}

void searchPeak(const AnalysisContext& context, const SampleVector& curve, std::int32_t start, std::int32_t end,
                PeakResult& result) {
    const std::int64_t length = static_cast<std::int64_t>(curve.size());
    // In 64 bits: the centre is needed by the window check, so any pair of ints reaches it.
    const std::int64_t centre = start + (static_cast<std::int64_t>(end) - start) / 2;
    checkCondition(0 <= start && start < end && end <= length && centre - kReachBeforeCentre >= 0 &&
                       centre + kReachAfterCentre < length,
                   [&] {
                       return "searchPeak: window [" + std::to_string(start) + ", " + std::to_string(end) +
                              ") reaches outside the curve of " + std::to_string(length) + " values";
                   });
    checkCondition(context.secondDerivative.size() == curve.size(),
                   "searchPeak: the second derivative does not match the curve");

    result = PeakResult{};
    float max = 0.0f;
    std::int32_t idx = 0;
    for (std::int32_t i = start; i < end; ++i) {
        if (curve[static_cast<std::size_t>(i)] > max) {
            max = curve[static_cast<std::size_t>(i)];
            idx = i;
        }
    }
    if (max < context.baseline) return;
    if (idx > centre + kCentreTolerance || idx < centre - kCentreTolerance) return;

    result.peakPos = idx;
    result.peakStartPos = maxSecondDerivativeIndex(context.secondDerivative, idx - kEdgeSpan, idx) - kEdgeWidening;
    result.peakEndPos = maxSecondDerivativeIndex(context.secondDerivative, idx, idx + kEdgeSpan) + kEdgeWidening;
    result.area = peakArea(curve, result.peakStartPos, result.peakEndPos);
    result.findPeak = true;
}

}  // namespace scanalgo

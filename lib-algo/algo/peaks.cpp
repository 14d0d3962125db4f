// Peak detection on the display curve.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "curve_operations.hpp"
#include "exactness.hpp"
#include "preconditions.hpp"
#include "simd.hpp"
#include "vector_path.hpp"

namespace scanalgo {
namespace {

// Where a scan of values[0..count) that keeps each value greater than the best
// so far, starting from `floor` (not NaN), ends: the first place of the
// largest value above the floor, NaN never counting; none where no value is
// above it. The largest value is found four lanes at a time, then its place.
std::optional<std::size_t> firstIndexOfLargestAbove(const float* values, std::size_t count, float floor,
                                                    [[maybe_unused]] VectorPath path) {
    float largest = floor;
    std::size_t i = 0;
#if SCAN_SSE2
    if (takesSse2(path)) {
        __m128 lanes = _mm_set1_ps(floor);
        // MAXPS passes on its second operand when either is NaN: the largest so far.
        for (; i + 4 <= count; i += 4) lanes = _mm_max_ps(_mm_loadu_ps(values + i), lanes);
        float laneLargest[4];
        _mm_storeu_ps(laneLargest, lanes);
        for (const float lane : laneLargest) largest = std::max(largest, lane);
    }
#endif
    for (; i < count; ++i) {
        if (values[i] > largest) largest = values[i];
    }
    if (!(largest > floor)) return std::nullopt;
    // Its first place is where the scan stops: no later equal value (±0
    // included) beats it.
    return static_cast<std::size_t>(std::find(values, values + count, largest) - values);
}

}  // namespace

std::int32_t maxSecondDerivativeIndex(const SampleVector& secondDerivative, std::int32_t start, std::int32_t end,
                                      VectorPath path) {
    checkCondition(start >= 0 && static_cast<std::size_t>(start) < secondDerivative.size() &&
                       (end <= start || static_cast<std::size_t>(end) <= secondDerivative.size()),
                   "maxSecondDerivativeIndex: range outside the second derivative");
    const float* first = secondDerivative.data() + start;
    // The scan starts from the first value; a NaN there is never beaten.
    if (end <= start + 1 || std::isnan(*first)) return start;
    const std::optional<std::size_t> later =
        firstIndexOfLargestAbove(first + 1, static_cast<std::size_t>(end - start - 1), *first, path);
    return later ? start + 1 + static_cast<std::int32_t>(*later) : start;
}

std::int32_t maxSecondDerivativeIndex(const SampleVector& secondDerivative, std::int32_t start, std::int32_t end) {
    return maxSecondDerivativeIndex(secondDerivative, start, end, defaultVectorPath());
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
                PeakResult& result, VectorPath path) {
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
    // The first place of the window's largest value above 0; 0 where there is none.
    const std::optional<std::size_t> top =
        firstIndexOfLargestAbove(curve.data() + start, static_cast<std::size_t>(end - start), 0.0f, path);
    const float max = top ? curve[static_cast<std::size_t>(start) + *top] : 0.0f;
    const std::int32_t idx = top ? start + static_cast<std::int32_t>(*top) : 0;
    if (max < context.baseline) return;
    if (idx > centre + kCentreTolerance || idx < centre - kCentreTolerance) return;

    result.peakPos = idx;
    const SampleVector& secondDerivative = context.secondDerivative;
    result.peakStartPos = maxSecondDerivativeIndex(secondDerivative, idx - kEdgeSpan, idx, path) - kEdgeWidening;
    result.peakEndPos = maxSecondDerivativeIndex(secondDerivative, idx, idx + kEdgeSpan, path) + kEdgeWidening;
    result.area = peakArea(curve, result.peakStartPos, result.peakEndPos);
    result.findPeak = true;
}

void searchPeak(const AnalysisContext& context, const SampleVector& curve, std::int32_t start, std::int32_t end,
                PeakResult& result) {
    searchPeak(context, curve, start, end, result, defaultVectorPath());
}

}  // namespace scanalgo

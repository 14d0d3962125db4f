// Peak detection on the display curve.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <scanalgo/curve_operations.hpp>

#include "exactness.hpp"
#include "path_operations.hpp"
#include "preconditions.hpp"
#include "simd.hpp"
#include "whole_sums.hpp"

namespace scanalgo {
namespace {

#if SCAN_AVX_DISPATCH
// firstIndexOfLargestAbove for eight values or more, eight lanes at a time:
// the last vector overlaps the one before, which a maximum does not mind; the
// first place is the first lane equal to the largest value.
SCAN_AVX std::size_t firstIndexOfLargestAboveByEight(const float* values, std::size_t count, float floor) {
    constexpr std::size_t kLanes = 8;
    const std::size_t last = count - kLanes;
    __m256 lanes = _mm256_set1_ps(floor);
    // MAXPS passes on its second operand when either is NaN: the largest so far.
    for (std::size_t i = 0; i < last; i += kLanes) lanes = _mm256_max_ps(_mm256_loadu_ps(values + i), lanes);
    lanes = _mm256_max_ps(_mm256_loadu_ps(values + last), lanes);
    lanes = _mm256_max_ps(lanes, _mm256_permute2f128_ps(lanes, lanes, 1));
    lanes = _mm256_max_ps(lanes, _mm256_permute_ps(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    lanes = _mm256_max_ps(lanes, _mm256_permute_ps(lanes, _MM_SHUFFLE(2, 3, 0, 1)));  // the largest in every lane
    if (!(_mm_cvtss_f32(_mm256_castps256_ps128(lanes)) > floor)) return count;
    // No later equal value (±0 included) beats the first.
    for (std::size_t i = 0;; i += kLanes) {
        const std::size_t at = std::min(i, last);
        const int equal = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(values + at), lanes, _CMP_EQ_OQ));
        if (equal != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(equal)));
    }
}
#endif

// Where a scan of values[0..count) that keeps each value greater than the best
// so far, starting from `floor` (not NaN), ends: the first place of the
// largest value above the floor, NaN never counting; `count` where no value is
// above it. The largest value is found four (or eight) lanes at a time, then
// its place. (A plain index, not an optional: returned in one register.)
std::size_t firstIndexOfLargestAbove(const float* values, std::size_t count, float floor,
                                                    [[maybe_unused]] VectorPath path) {
#if SCAN_AVX_DISPATCH
    if (path == VectorPath::Avx && count >= 8) return firstIndexOfLargestAboveByEight(values, count, floor);
#endif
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
    if (!(largest > floor)) return count;
    // Its first place is where the scan stops: no later equal value (±0
    // included) beats it.
    return static_cast<std::size_t>(std::find(values, values + count, largest) - values);
}

}  // namespace

std::int32_t maxSecondDerivativeIndex(const SampleVector& secondDerivative, std::int32_t start, std::int32_t end,
                                      VectorPath path) {
    checkAvailable(path, "maxSecondDerivativeIndex");
    checkCondition(start >= 0 && static_cast<std::size_t>(start) < secondDerivative.size() &&
                       (end <= start || static_cast<std::size_t>(end) <= secondDerivative.size()),
                   "maxSecondDerivativeIndex: range outside the second derivative");
    const float* first = secondDerivative.data() + start;
    // The scan starts from the first value; a NaN there is never beaten.
    if (end <= start + 1 || std::isnan(*first)) return start;
    const std::size_t count = static_cast<std::size_t>(end - start - 1);
    const std::size_t later = firstIndexOfLargestAbove(first + 1, count, *first, path);
    return later < count ? start + 1 + static_cast<std::int32_t>(later) : start;
}

std::int32_t maxSecondDerivativeIndex(const SampleVector& secondDerivative, std::int32_t start, std::int32_t end) {
    return maxSecondDerivativeIndex(secondDerivative, start, end, defaultVectorPath());
}

float peakArea(const SampleVector& curve, std::int32_t s, std::int32_t e, VectorPath path) {
    checkAvailable(path, "peakArea");
    checkCondition(s >= 0 && e >= 0 && static_cast<std::size_t>(s) < curve.size() &&
                       static_cast<std::size_t>(e) < curve.size(),
                   "peakArea: edges outside the curve");
    // The values from s up to e, added in index order from +0.
    const float sum = e > s ? sumInOrder(curve.data() + s, static_cast<std::size_t>(e - s), path) : 0.0f;
    const float ends = curve[static_cast<std::size_t>(s)] + curve[static_cast<std::size_t>(e)];
    const float chord = ends * static_cast<float>(std::abs(e - s)) / 2.0f;
    return std::fabs(sum - chord);
}

float peakArea(const SampleVector& curve, std::int32_t s, std::int32_t e) {
    return peakArea(curve, s, e, defaultVectorPath());
}

void searchPeak(const AnalysisContext& context, const SampleVector& curve, std::int32_t start, std::int32_t end,
                PeakResult& result, VectorPath path) {
    checkAvailable(path, "searchPeak");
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
    const std::size_t count = static_cast<std::size_t>(end - start);
    const std::size_t top = firstIndexOfLargestAbove(curve.data() + start, count, 0.0f, path);
    const float max = top < count ? curve[static_cast<std::size_t>(start) + top] : 0.0f;
    const std::int32_t idx = top < count ? start + static_cast<std::int32_t>(top) : 0;
    if (max < context.baseline) return;
    if (idx > centre + kCentreTolerance || idx < centre - kCentreTolerance) return;

    result.peakPos = idx;
    const SampleVector& secondDerivative = context.secondDerivative;
    result.peakStartPos = maxSecondDerivativeIndex(secondDerivative, idx - kEdgeSpan, idx, path) - kEdgeWidening;
    result.peakEndPos = maxSecondDerivativeIndex(secondDerivative, idx, idx + kEdgeSpan, path) + kEdgeWidening;
    result.area = peakArea(curve, result.peakStartPos, result.peakEndPos, path);
    result.findPeak = true;
}

void searchPeak(const AnalysisContext& context, const SampleVector& curve, std::int32_t start, std::int32_t end,
                PeakResult& result) {
    searchPeak(context, curve, start, end, result, defaultVectorPath());
}

}  // namespace scanalgo

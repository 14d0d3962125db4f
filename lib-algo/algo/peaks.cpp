// Peak detection on the display curve.
#include <algorithm>
#include <cmath>
#include <string>

#include "scan_analysis.hpp"

namespace scanalgo {
namespace {

constexpr std::int32_t kCentreTolerance = 15;
constexpr std::int32_t kEdgeSpan = 20;
constexpr std::int32_t kEdgeWidening = 4;
// The widest reach of a peak's reads around its window centre.
constexpr std::int32_t kReachBeforeCentre = kCentreTolerance + kEdgeSpan + kEdgeWidening;
constexpr std::int32_t kReachAfterCentre = kCentreTolerance + kEdgeSpan - 1 + kEdgeWidening;

}  // namespace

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

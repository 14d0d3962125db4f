// The geometry of a scan and of its analysis: every size, factor, window and
// tolerance that more than one step (or a test) relies on, stated once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scanalgo {

// A scan holds this many samples, one per scan position.
constexpr std::int32_t kScanSampleCount = 1200;

// The display curve: the scan up-sampled by kUpSamplingFactor, then the means
// of blocks of kDisplayBlock up-sampled values. A row of kDisplayBlock scan
// samples up-samples to exactly kUpSamplingFactor blocks.
constexpr std::int32_t kUpSamplingFactor = 5;
constexpr std::int32_t kDisplayBlock = 24;
constexpr std::int32_t kDisplayPointCount = kScanSampleCount * kUpSamplingFactor / kDisplayBlock;
// The same two counts as sizes, for the lengths and offsets of arrays.
constexpr std::size_t kScanSamples = static_cast<std::size_t>(kScanSampleCount);
constexpr std::size_t kDisplayPoints = static_cast<std::size_t>(kDisplayPointCount);
static_assert(kScanSampleCount % kDisplayBlock == 0, "the scan is whole rows of one display block's samples");
static_assert(kDisplayPointCount == 250, "the display curve has 250 points");

// Display index k stands for the scan positions kScanPositionsPerIndex·k to
// kScanPositionsPerIndex·k + kLastPositionOfIndex: its block of up-sampled
// values, each 1/kUpSamplingFactor of a scan position after the one before.
constexpr double kScanPositionsPerIndex = static_cast<double>(kDisplayBlock) / kUpSamplingFactor;
constexpr double kLastPositionOfIndex = static_cast<double>(kDisplayBlock - 1) / kUpSamplingFactor;

// Both derivatives are sliding fits over this many display points.
constexpr std::int32_t kDerivativeWindow = 5;

// A peak window [start, end) of the display curve.
struct DisplayWindow {
    std::int32_t start;
    std::int32_t end;
};

constexpr std::int32_t centreOf(DisplayWindow window) { return window.start + (window.end - window.start) / 2; }

// The five peak windows, centred on 40, 80, 120, 160 and 200.
inline constexpr DisplayWindow kPeakWindowRanges[] = {{20, 60}, {60, 100}, {100, 140}, {140, 180}, {180, 220}};
constexpr std::size_t kPeakWindowCount = sizeof kPeakWindowRanges / sizeof kPeakWindowRanges[0];

// A window's maximum is a peak only within ± kCentreTolerance of its centre.
constexpr std::int32_t kCentreTolerance = 15;
// The edges: the largest second derivative in the kEdgeSpan points before the
// maximum (and from it on), moved kEdgeWidening points outward.
constexpr std::int32_t kEdgeSpan = 20;
constexpr std::int32_t kEdgeWidening = 4;
// How far a peak search reads before and after its window's centre.
constexpr std::int32_t kReachBeforeCentre = kCentreTolerance + kEdgeSpan + kEdgeWidening;
constexpr std::int32_t kReachAfterCentre = kCentreTolerance + kEdgeSpan - 1 + kEdgeWidening;

constexpr bool peakReadsStayOnTheCurve() {
    for (const DisplayWindow window : kPeakWindowRanges) {
        const std::int32_t centre = centreOf(window);
        if (centre - kReachBeforeCentre < 0 || centre + kReachAfterCentre >= kDisplayPointCount) return false;
    }
    return true;
}
static_assert(peakReadsStayOnTheCurve(), "no peak window reads outside the display curve");

// 2^24: every whole number up to it in magnitude is a float, so sums of such
// numbers that stay within it are exact in single precision.
constexpr float kExactIntegerBound = 16777216.0f;
static_assert(kExactIntegerBound == static_cast<float>(std::int32_t{1} << 24), "2^24");

}  // namespace scanalgo

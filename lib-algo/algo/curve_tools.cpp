// Auxiliary curve tools: a moving average and one line fit over several segments.
#include <scanalgo/curve_tools.hpp>

#include <cstdint>
#include <string>

#include <scanalgo/curve_operations.hpp>

#include "exactness.hpp"
#include "preconditions.hpp"
#include "window_scheme.hpp"

namespace scanalgo {

// Sums each window afresh rather than sliding a running total, so rounding in one mean never
// carries into the next. Only indices with a whole window are averaged; copyEnds supplies the
// rest.
SampleVector smooth(const SampleVector& curve, std::int32_t windows_size) {
    const std::size_t half = checkedHalfWindow(windows_size);
    checkCurveFitsWindow(curve.size(), half, "smooth");
    const float divisor = static_cast<float>(windows_size);
    SampleVector smoothRaw(curve.size(), 0.0f);
    // With half = 2 and ten samples, i runs 2 … 7; starting at half keeps the unsigned i - half
    // from wrapping.
    for (std::size_t i = half; i + half < curve.size(); ++i) {
        // A 32-bit sum in index order: large values may swallow small ones.
        float sum = 0.0f;
        for (std::size_t k = i - half; k <= i + half; ++k) sum = sum + curve[k];
        smoothRaw[i] = sum / divisor;
    }
    // Must follow the loop: the first and last half entries still hold 0 here.
    copyEnds(smoothRaw, half);
    return smoothRaw;
}

// Checks every segment before reading a sample, then pools all pairs into one regression.
// Overlapping or repeated segments add their samples again and so weigh more.
void segmentLinearFit(const float* samples, std::size_t sampleCount, std::vector<std::int32_t> starts,
                      std::int32_t length, float& slope, float& intercept) {
    checkCondition(length >= 0, [&] { return "segmentLinearFit: length " + std::to_string(length) + " is negative"; });
    for (const std::int32_t start : starts) {
        // Must precede the cast: −1 would become 2^64 − 1, and a length of 1 would wrap the end to
        // 0, passing the bound.
        checkCondition(start >= 0, [&] { return "segmentLinearFit: start " + std::to_string(start) + " is negative"; });
        // Both are non-negative here, so the end is exact in 64 bits.
        const std::uint64_t end = static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(length);
        checkCondition(end <= sampleCount, [&] {
            return "segmentLinearFit: segment [" + std::to_string(start) + ", " + std::to_string(end) +
                   ") reaches past the " + std::to_string(sampleCount) + " samples";
        });
    }
    // Null is accepted only where no sample would be read.
    checkCondition(samples != nullptr || length == 0 || starts.empty(), "segmentLinearFit: samples is null");

    SampleVector xpoint;
    SampleVector ypoint;
    const std::size_t segmentLength = static_cast<std::size_t>(length);
    xpoint.reserve(starts.size() * segmentLength);
    ypoint.reserve(starts.size() * segmentLength);
    for (const std::int32_t start : starts) {
        const std::size_t first = static_cast<std::size_t>(start);
        for (std::size_t j = first; j < first + segmentLength; ++j) {
            // Starts 10 and 50 with length 2 give x = 10, 11, 50, 51, so the intercept belongs to
            // sample 0 of the array, not to a segment's start.
            xpoint.push_back(static_cast<float>(j));
            ypoint.push_back(samples[j]);
        }
    }
    linearRegression(xpoint, ypoint, slope, intercept);
}

}  // namespace scanalgo

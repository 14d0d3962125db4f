// Gain advice: scan maximum, threshold decision and the F/T gain curves.
#include <cmath>
#include <utility>

#include <scanalgo/scan_analysis.hpp>

#include "exactness.hpp"
#include "numeric_conversion.hpp"
#include "path_operations.hpp"
#include "preconditions.hpp"
#include "simd.hpp"

namespace scanalgo {
namespace {

// A code enters the curves as a float widened to double.
double codeToDouble(std::int32_t code) { return static_cast<double>(static_cast<float>(code)); }

// Truncates toward zero and clamps to 1..255; NaN and everything below 1 give 1.
std::int32_t clampToGainCode(double value) {
    if (!(value >= 1.0)) return 1;
    if (value >= 256.0) return 255;
    return static_cast<std::int32_t>(value);
}

using GainToFactor = float (*)(std::int32_t);
using FactorToGain = std::int32_t (*)(float);

std::int32_t preProcess(const SampleVector& scan, std::int32_t scanGain, std::int32_t signalThreshold,
                        std::int32_t targetSignal, PreProcessResult* result, GainToFactor gainToFactor,
                        FactorToGain factorToGain, VectorPath path) {
    checkCondition(result != nullptr, "result is null");
    if (scan.size() != static_cast<std::size_t>(kScanSampleCount)) return kWrongSampleCount;
    result->scanAgain = false;
    result->suggestScanGain = scanGain;

    const std::int32_t maximum = scanMaximum(scan, path);
    if (maximum > signalThreshold) return kDone;

    float factor = gainToFactor(scanGain);
    if (maximum != 0) {
        // factor × (target ÷ maximum), both steps in single precision.
        factor = factor * (static_cast<float>(targetSignal) / static_cast<float>(maximum));
    }
    result->suggestScanGain = factorToGain(factor);
    result->scanAgain = true;
    return kDone;
}

}  // namespace

float fGainToFactor(std::int32_t code) {
    return static_cast<float>((codeToDouble(code) * 0.390625 + 0.125) / 2.15 + 1.0);
}

std::int32_t fFactorToGain(float factor) {
    return clampToGainCode(((static_cast<double>(factor) - 1.0) * 2.15 - 0.125) * 255.0 / 100.0 + 0.5);
}

float tGainToFactor(std::int32_t code) {
    return static_cast<float>((100.0 * codeToDouble(code) / 256.0 + 2.4) / 4.7);
}

std::int32_t tFactorToGain(float factor) {
    return clampToGainCode((static_cast<double>(factor) * 4.7 - 2.4) * 256.0 / 100.0 + 0.5);
}

// Truncating the largest sample once equals keeping a truncated running
// maximum and comparing each sample with it as a float: truncation never
// decreases, and a truncated sample converts back to a float exactly (below
// 2^23 it is small, above it every float is a whole number); the saturated
// upper limit converts to 2^31, and every sample above that saturates too.
std::int32_t scanMaximum(const SampleVector& scan, [[maybe_unused]] VectorPath path) {
    std::size_t first = 0;
    while (first < scan.size() && std::isnan(scan[first])) ++first;
    if (first == scan.size()) return 0;

    float largest = scan[first];
    std::size_t i = first + 1;
#if SCAN_SSE2
    if (takesSse2(path)) {
        // MAXPS passes its second operand on unless the first is greater (a NaN
        // never is), just as the comparison below keeps `largest`; four lanes in
        // flight, each starting from the first sample.
        constexpr std::size_t kLanes = 4;
        __m128 lanes[kLanes];
        for (__m128& lane : lanes) lane = _mm_set1_ps(largest);
        for (; i + 4 * kLanes <= scan.size(); i += 4 * kLanes) {
            for (std::size_t v = 0; v < kLanes; ++v) lanes[v] = _mm_max_ps(_mm_loadu_ps(&scan[i + 4 * v]), lanes[v]);
        }
        float laneValues[4 * kLanes];
        for (std::size_t v = 0; v < kLanes; ++v) _mm_storeu_ps(laneValues + 4 * v, lanes[v]);
        for (const float value : laneValues) {
            if (value > largest) largest = value;
        }
    }
#endif
    for (; i < scan.size(); ++i) {
        if (scan[i] > largest) largest = scan[i];
    }
    return truncateToInt(largest);
}

std::int32_t scanMaximum(const SampleVector& scan) { return scanMaximum(scan, defaultVectorPath()); }

std::int32_t fScanPreProcess(SampleVector scan, std::int32_t scanGain, std::int32_t signalThreshold,
                             std::int32_t targetSignal, PreProcessResult* result, VectorPath path) {
    return preProcess(scan, scanGain, signalThreshold, targetSignal, result, fGainToFactor, fFactorToGain, path);
}

std::int32_t tScanPreProcess(SampleVector scan, std::int32_t scanGain, std::int32_t signalThreshold,
                             std::int32_t targetSignal, PreProcessResult* result, VectorPath path) {
    return preProcess(scan, scanGain, signalThreshold, targetSignal, result, tGainToFactor, tFactorToGain, path);
}

std::int32_t fScanPreProcess(SampleVector scan, std::int32_t scanGain, std::int32_t signalThreshold,
                             std::int32_t targetSignal, PreProcessResult* result) {
    return fScanPreProcess(std::move(scan), scanGain, signalThreshold, targetSignal, result, defaultVectorPath());
}

std::int32_t tScanPreProcess(SampleVector scan, std::int32_t scanGain, std::int32_t signalThreshold,
                             std::int32_t targetSignal, PreProcessResult* result) {
    return tScanPreProcess(std::move(scan), scanGain, signalThreshold, targetSignal, result, defaultVectorPath());
}

}  // namespace scanalgo

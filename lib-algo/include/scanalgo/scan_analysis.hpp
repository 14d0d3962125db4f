// Scan analysis: gain advice and curve analysis of one 1200-sample scan.
// No JNI here. The JNI layer and C++ callers use this header; the building
// blocks of the analysis are in curve_operations.hpp, two more tools in curve_tools.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <scanalgo/scan_geometry.hpp>

namespace scanalgo {

// Every scan, curve, window and fit list is one of these.
using SampleVector = std::vector<float>;

// Result codes of the operations that take a whole scan.
constexpr std::int32_t kDone = 0;
constexpr std::int32_t kWrongSampleCount = 1;

// ---- Gain advice -----------------------------------------------------------

struct PreProcessResult {
    bool scanAgain = false;
    std::int32_t suggestScanGain = 0;
};

// Advises whether to scan again and with which gain code (1..255).
// Returns kDone with `result` filled, or kWrongSampleCount (result untouched)
// when `scan` does not hold exactly 1200 samples. Any sample and gain value is
// accepted; only a null `result` is refused.
std::int32_t fScanPreProcess(SampleVector scan, std::int32_t scanGain, std::int32_t signalThreshold,
                             std::int32_t targetSignal, PreProcessResult* result);
std::int32_t tScanPreProcess(SampleVector scan, std::int32_t scanGain, std::int32_t signalThreshold,
                             std::int32_t targetSignal, PreProcessResult* result);

// The gain curves: code -> factor, and factor -> code clamped to 1..255.
float fGainToFactor(std::int32_t code);
std::int32_t fFactorToGain(float factor);
float tGainToFactor(std::int32_t code);
std::int32_t tFactorToGain(float factor);

// The largest sample truncated toward zero, saturating like Java's (int) cast
// (NaN -> 0, beyond the int range -> the nearest limit); NaN samples never
// count, and a scan without any other sample has maximum 0.
std::int32_t scanMaximum(const SampleVector& scan);

// ---- Curve analysis: records and driver -----------------------------------

// One window's peak. Positions are display-curve indices; the cleared state
// (a value-initialised record) means "no peak".
struct PeakResult {
    bool findPeak = false;
    float area = 0.0f;
    std::int32_t peakPos = 0;
    std::int32_t peakStartPos = 0;
    std::int32_t peakEndPos = 0;
};

// The output of one analysis; the five windows in order, centred on 40 … 200.
struct AlgoResult {
    SampleVector input;
    SampleVector displayData;
    PeakResult pin040;
    PeakResult pin080;
    PeakResult pin120;
    PeakResult pin160;
    PeakResult pin200;
};

// The five peak windows [start, end) of the display curve (kPeakWindowRanges),
// each with the field of AlgoResult its peak goes to.
struct PeakWindow {
    std::int32_t start;
    std::int32_t end;
    PeakResult AlgoResult::*peak;
};
constexpr PeakWindow peakWindow(std::size_t index, PeakResult AlgoResult::*peak) {
    return {kPeakWindowRanges[index].start, kPeakWindowRanges[index].end, peak};
}
inline constexpr PeakWindow kPeakWindows[] = {
    peakWindow(0, &AlgoResult::pin040), peakWindow(1, &AlgoResult::pin080), peakWindow(2, &AlgoResult::pin120),
    peakWindow(3, &AlgoResult::pin160), peakWindow(4, &AlgoResult::pin200),
};
static_assert(sizeof kPeakWindows / sizeof kPeakWindows[0] == kPeakWindowCount, "one field per window");

// The working curves of one analysis; the latest is published process-wide.
struct AnalysisContext {
    SampleVector subsampled;
    SampleVector curve;
    SampleVector firstDerivative;
    SampleVector secondDerivative;
    float baseline = 0.0f;
};

// Analyses one scan. Returns kDone with every field of `result` written and the
// working curves published (see getAnalysisContext), or kWrongSampleCount with
// `result` and the published context untouched. Safe to call from several
// threads at once: each analysis works on a context of its thread's, and
// publishing it takes no lock that other analysing threads take.
std::int32_t processScan(SampleVector raw, AlgoResult* result);

// The analysis steps of a 1200-sample scan, into a caller-owned context.
void analyseScan(const SampleVector& raw, AlgoResult* result, AnalysisContext& context);

// Replaces `out` with a copy of the latest published context (four empty
// curves and baseline 0 before the first analysis) and returns `out`.
AnalysisContext& getAnalysisContext(AnalysisContext& out);

}  // namespace scanalgo

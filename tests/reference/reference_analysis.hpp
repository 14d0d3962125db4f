// A plain, step-by-step transcription of the analysis, kept apart from the
// library as the independent check of its optimised code: every loop runs as
// written, every intermediate vector is built, nothing is hoisted or skipped.
// It shares only the records and truncateToInt with the library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <scanalgo/scan_analysis.hpp>

namespace scanreference {

using scanalgo::AlgoResult;
using scanalgo::AnalysisContext;
using scanalgo::PeakResult;
using scanalgo::PreProcessResult;
using scanalgo::SampleVector;

// Raised where the plain baseline loop would run forever: the limit no longer
// grows and the pass still counts too few values.
class BaselineNeverEnds : public std::runtime_error {
public:
    BaselineNeverEnds() : std::runtime_error("the baseline passes never end") {}
};

// ---- Resampling
SampleVector referenceUpSampling(const SampleVector& input, std::int32_t count, std::int32_t factor);
SampleVector referenceSubSampling(const SampleVector& input, std::int32_t factor);

// ---- Line fits and differentiation
bool referenceIsNearlyEqual(float a, float b, float tolerance);
void referenceLinearRegression(const SampleVector& xpoint, const SampleVector& ypoint, float& slope,
                               float& intercept);
void referenceLinearFit(const SampleVector& values, std::int32_t count, float& slope, float& intercept);
SampleVector referenceGetWindow(const SampleVector& curve, std::int32_t centre, std::int32_t size);
SampleVector referenceDifferentiate(const SampleVector& curve, std::int32_t windows_size);

// ---- Baseline and peaks
// One pass per limit 500, 550, …; throws BaselineNeverEnds instead of looping forever.
float referenceComputeBaseline(const SampleVector& curve);
std::int32_t referenceMaxSecondDerivativeIndex(const SampleVector& secondDerivative, std::int32_t start,
                                               std::int32_t end);
float referencePeakArea(const SampleVector& curve, std::int32_t s, std::int32_t e);
void referenceSearchPeak(const AnalysisContext& context, const SampleVector& curve, std::int32_t start,
                         std::int32_t end, PeakResult& result);

// ---- Whole analysis: the pipeline into `context` (a fresh one when not given).
std::int32_t referenceProcessScan(const SampleVector& raw, AlgoResult* result, AnalysisContext& context);
std::int32_t referenceProcessScan(const SampleVector& raw, AlgoResult* result);

// ---- Gain advice
std::int32_t referenceScanMaximum(const SampleVector& scan);
std::int32_t referenceFScanPreProcess(const SampleVector& scan, std::int32_t scanGain, std::int32_t signalThreshold,
                                      std::int32_t targetSignal, PreProcessResult* result);
std::int32_t referenceTScanPreProcess(const SampleVector& scan, std::int32_t scanGain, std::int32_t signalThreshold,
                                      std::int32_t targetSignal, PreProcessResult* result);

// ---- Auxiliary curve tools
SampleVector referenceSmooth(const SampleVector& curve, std::int32_t windows_size);
void referenceSegmentLinearFit(const SampleVector& samples, const std::vector<std::int32_t>& starts,
                               std::int32_t length, float& slope, float& intercept);

}  // namespace scanreference

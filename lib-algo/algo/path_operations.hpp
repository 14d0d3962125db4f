// The public operations that have vector code, on a given path: each gives
// the bits of its twin without the path argument. Those with AVX code (the
// analysis, differentiate, computeBaseline, the peak searches and peakArea)
// refuse a path that is not available; the others have SSE2 code only, which
// they take on any path but Scalar where it is compiled, so no path argument
// can fault there.
#pragma once

#include <cstdint>

#include <scanalgo/scan_analysis.hpp>

#include "vector_path.hpp"

namespace scanalgo {

std::int32_t processScan(SampleVector raw, AlgoResult* result, VectorPath path);
void analyseScan(const SampleVector& raw, AlgoResult* result, AnalysisContext& context, VectorPath path);

std::int32_t fScanPreProcess(SampleVector scan, std::int32_t scanGain, std::int32_t signalThreshold,
                             std::int32_t targetSignal, PreProcessResult* result, VectorPath path);
std::int32_t tScanPreProcess(SampleVector scan, std::int32_t scanGain, std::int32_t signalThreshold,
                             std::int32_t targetSignal, PreProcessResult* result, VectorPath path);
std::int32_t scanMaximum(const SampleVector& scan, VectorPath path);

SampleVector differentiate(const SampleVector& curve, std::int32_t windows_size, VectorPath path);
float computeBaseline(const SampleVector& curve, VectorPath path);
void searchPeak(const AnalysisContext& context, const SampleVector& curve, std::int32_t start, std::int32_t end,
                PeakResult& result, VectorPath path);
std::int32_t maxSecondDerivativeIndex(const SampleVector& secondDerivative, std::int32_t start, std::int32_t end,
                                      VectorPath path);
float peakArea(const SampleVector& curve, std::int32_t s, std::int32_t e, VectorPath path);

}  // namespace scanalgo

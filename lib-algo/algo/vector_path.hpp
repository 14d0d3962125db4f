// Which vector code an operation runs. Every path gives the same bits; the
// choice is an argument, so that tests and fuzzers compare the paths in one
// process. The public operations (scan_analysis.hpp, curve_operations.hpp)
// take defaultVectorPath().
#pragma once

#include <cstdint>
#include <vector>

#include "scan_analysis.hpp"

namespace scanalgo {

// Scalar code only; SSE2 vectors; AVX vectors where an operation has them, SSE2 elsewhere.
enum class VectorPath { Scalar, Sse2, Avx };

// The widest path this build and processor run; at most SSE2 when the
// environment sets SCAN_ALGO_NO_AVX (to anything), the user's way to keep AVX out.
VectorPath defaultVectorPath();

// The paths this build and processor run, narrowest first: always Scalar;
// Sse2 on x86-64 unless the build leaves vector code out (SCAN_SIMD=OFF); Avx
// where the processor and its operating system have it as well.
const std::vector<VectorPath>& availableVectorPaths();

// Bit p set where VectorPath p is available; worked out on first use.
unsigned detectAvailablePathBits();
inline bool isAvailable(VectorPath path) {
    static const unsigned bits = detectAvailablePathBits();
    const unsigned bit = static_cast<unsigned>(path);
    return bit < 3 && ((bits >> bit) & 1u) != 0;
}

// "scalar", "sse2", "avx".
const char* nameOf(VectorPath path);

// Refuses a path this build or processor does not run, naming `operation`.
[[noreturn]] void refuseUnavailablePath(VectorPath path, const char* operation);
inline void checkAvailable(VectorPath path, const char* operation) {
    if (!isAvailable(path)) refuseUnavailablePath(path, operation);
}

// ---- The public operations that have vector code, on a given path ------------
// Each gives the bits of its twin without the path argument. Those with AVX
// code (the analysis, differentiate, computeBaseline and the peak searches)
// refuse a path that is not available; the others have SSE2 code only, which
// they take on any path but Scalar where it is compiled, so no path argument
// can fault there.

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

}  // namespace scanalgo

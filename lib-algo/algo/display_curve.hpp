// The analysis's display curve, made without the up-sampled curve in between.
#pragma once

#include "scan_analysis.hpp"

namespace scanalgo {

// Exactly subSampling(upSampling(raw, 1200, 5), 24): 250 points, written
// into `display` (its storage reused). Needs a scan of kScanSampleCount
// samples. Takes AVX where the processor has it.
void displayCurve(const SampleVector& raw, SampleVector& display);

inline SampleVector displayCurve(const SampleVector& raw) {
    SampleVector display;
    displayCurve(raw, display);
    return display;
}

// Display points 0 … 248 of a scan of kScanSampleCount samples, all within
// ±2^24, on AVX, and some value for point 249 (the caller copies point 248
// there). False, with nothing written, where the processor lacks AVX.
bool plainDisplayPointsWithAvx(const float* raw, float* display);

// The means of eight block sums as the AVX display curve takes them: for whole
// floats below 2^31 in magnitude, float(int(sum) / 24) with int division.
// False, with nothing written, where the processor lacks AVX.
bool wholeMeansWithAvx(const float* sums, float* means);

}  // namespace scanalgo

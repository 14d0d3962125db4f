// The analysis's display curve, made straight from the scan without the
// up-sampled curve in between; SSE2 and scalar code in display_curve.cpp, AVX
// code in display_curve_avx.cpp.
#pragma once

#include <scanalgo/scan_analysis.hpp>

#include "vector_path.hpp"

namespace scanalgo {

// Exactly subSampling(upSampling(raw, 1200, 5), 24): 250 points, written
// into `display` (its storage reused). Needs a scan of kScanSampleCount
// samples, a `display` other than `raw` and an available `path`.
void displayCurve(const SampleVector& raw, SampleVector& display, VectorPath path);

inline SampleVector displayCurve(const SampleVector& raw, VectorPath path) {
    SampleVector display;
    displayCurve(raw, display, path);
    return display;
}

// Within this bound on every sample's magnitude the truncating sums of a
// display block take a plain step (see display_curve.cpp).
constexpr float kPlainSampleBound = kExactIntegerBound;

// Display points 0 … 248 of a scan of kScanSampleCount samples on AVX, where
// every sample lies within ±kPlainSampleBound; point 249 is left for the
// caller to copy point 248 into. False, with nothing written, where a sample
// does not. Needs AVX (VectorPath::Avx available).
bool plainDisplayPointsWithAvx(const float* raw, float* display);

// The means of eight block sums as the AVX display curve takes them: for whole
// floats below 2^31 in magnitude, float(int(sum) / 24) with int division.
// Needs AVX (VectorPath::Avx available).
void wholeMeansWithAvx(const float* sums, float* means);

}  // namespace scanalgo

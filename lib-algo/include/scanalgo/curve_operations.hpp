// The building blocks of the curve analysis. Each refuses arguments outside
// its preconditions with std::runtime_error.
#pragma once

#include <cstdint>

#include <scanalgo/scan_analysis.hpp>

namespace scanalgo {

// ---- Resampling -------------------------------------------------------------

// Linear interpolation: count × factor samples. For each pair of neighbours,
// sample i lands at factor·i and the factor − 1 values after it step toward
// sample i + 1 by repeated addition; the last factor − 1 samples stay 0 (so a
// count of 1 gives only zeros). Needs factor >= 1, 0 <= count <= input.size()
// and count × factor within the int range.
SampleVector upSampling(const SampleVector& input, std::int32_t count, std::int32_t factor);

// Block means of `factor` samples with a truncating 32-bit integer running sum;
// input.size() / factor points, the last repeating the one before. Needs
// factor >= 1 and input.size() >= 2 × factor.
SampleVector subSampling(const SampleVector& input, std::int32_t factor);

// ---- Windowed differentiation and line fit ---------------------------------

// Sliding least-squares slope over an odd window; the ends copy the nearest
// fitted value. Raises "windows_size <= 0", "windows_size is not odd", and
// refuses curves too short for the end copies.
SampleVector differentiate(const SampleVector& curve, std::int32_t windows_size);

// A copy of the `size` values centred on `centre`; the window must lie inside.
SampleVector getWindow(const SampleVector& curve, std::int32_t centre, std::int32_t size);

// Least-squares line through (0, values[0]), (1, values[1]), …
void linearFit(const float* values, std::int32_t count, float& slope, float& intercept);

// Least-squares line through the pairs (xpoint[k], ypoint[k]); 64-bit sums of
// 32-bit products. Raises "sumXX - n * xMean * xMean == 0" when x has no spread.
void linearRegression(const SampleVector& xpoint, const SampleVector& ypoint, float& slope,
                      float& intercept);

// |a − b| <= tolerance, the difference in single precision; false for NaN.
bool isNearlyEqual(float a, float b, float tolerance);

// ---- Baseline and peak detection -------------------------------------------

// Mean of curve[1..n-1] below the first limit 500, 550, … under which at least
// n − 15·n/250 of them lie. Refuses curves on which no limit is ever enough.
float computeBaseline(const SampleVector& curve);

// Searches the window [start, end) of `curve` for one peak, using the baseline
// and second derivative of `context`; `result` is cleared first, so a window
// without a peak leaves it cleared. A window whose reads would leave the curve
// is refused before `result` is touched.
void searchPeak(const AnalysisContext& context, const SampleVector& curve, std::int32_t start,
                std::int32_t end, PeakResult& result);

// First index of the largest value of secondDerivative[start, end); start when
// the range is empty.
std::int32_t maxSecondDerivativeIndex(const SampleVector& secondDerivative, std::int32_t start,
                                      std::int32_t end);

// Left-endpoint sum of curve[s..e-1] less the trapezoid under the chord from
// (s, curve[s]) to (e, curve[e]), as a magnitude.
float peakArea(const SampleVector& curve, std::int32_t s, std::int32_t e);

}  // namespace scanalgo

// The sliding fits of differentiation, for the window scheme.
#pragma once

#include <cstddef>

#include <scanalgo/scan_geometry.hpp>

#include "vector_path.hpp"

namespace scanalgo {

// The least-squares slopes of `windowCount` windows of `window` values (at
// least 1), window w being values[w … w + window − 1] at x = 0, 1, …, into
// out[0 … windowCount − 1]. Raises "sumXX - n * xMean * xMean == 0" where the
// positions have no spread (a window of 1).
void slidingSlopes(const float* values, std::size_t window, std::size_t windowCount, float* out, VectorPath path);

// Whole numbers within this bound take wholeNumberSlopes: 2^21.
constexpr float kWholeSlopeBound = 2097152.0f;

// slidingSlopes for windows of kDerivativeWindow values where every value read
// is a whole number within ±kWholeSlopeBound (the display curve holds whole
// numbers only): the same bits from single-precision steps
// (whole_number_slopes.cpp). False where a value is not, or on the scalar
// path; `out` may then hold some slopes, which the caller writes again.
bool wholeNumberSlopes(const float* values, std::size_t windowCount, float* out, VectorPath path);

}  // namespace scanalgo

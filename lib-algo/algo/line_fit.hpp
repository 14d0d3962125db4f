// The sliding fits of differentiation, for the window scheme.
#pragma once

#include <cstddef>

#include "vector_path.hpp"

namespace scanalgo {

// The least-squares slopes of `windowCount` windows of `window` values (at
// least 1), window w being values[w … w + window − 1] at x = 0, 1, …, into
// out[0 … windowCount − 1]. Raises "sumXX - n * xMean * xMean == 0" where the
// positions have no spread (a window of 1).
void slidingSlopes(const float* values, std::size_t window, std::size_t windowCount, float* out, VectorPath path);

}  // namespace scanalgo

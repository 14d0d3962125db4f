// The limits of the baseline passes: 500, 550, … as single-precision sums.
#pragma once

#include <optional>

namespace scanalgo {

constexpr float kFirstBaselineLimit = 500.0f;
constexpr float kBaselineLimitStep = 50.0f;

// The first limit of the sequence that is greater than `value`, without
// stepping through it one by one; none once the sequence stalls (near 2^30)
// at or below `value`, or for NaN.
std::optional<float> firstBaselineLimitAbove(float value);

}  // namespace scanalgo

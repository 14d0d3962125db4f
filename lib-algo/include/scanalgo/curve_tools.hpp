// Two curve tools beside the analysis, which does not use them. Each refuses
// arguments outside its preconditions with std::runtime_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <scanalgo/scan_analysis.hpp>

namespace scanalgo {

// Centred moving average with 32-bit sums; the ends copy the nearest whole
// window's value, as in differentiate.
SampleVector smooth(const SampleVector& curve, std::int32_t windows_size);

// One least-squares line through the samples of every segment
// [s, s + length) taken together, x being the absolute sample index.
void segmentLinearFit(const float* samples, std::size_t sampleCount, std::vector<std::int32_t> starts,
                      std::int32_t length, float& slope, float& intercept);

}  // namespace scanalgo

// The sliding-window scheme shared by differentiate and smooth: an odd window
// centred on each position, the ends copying the nearest whole window's value.
#pragma once

#include <cstddef>
#include <cstdint>

#include <scanalgo/scan_analysis.hpp>

#include "vector_path.hpp"

namespace scanalgo {

// Raises "windows_size <= 0" or "windows_size is not odd"; returns half.
std::size_t checkedHalfWindow(std::int32_t windows_size);

// Refuses a curve whose end copies would leave it: more than half values are
// needed, except that an empty curve with a window of 1 is fine.
void checkCurveFitsWindow(std::size_t length, std::size_t half, const char* operation);

// Positions 0 … half − 1 take the value at half; the last half positions take
// the value at length − half − 1.
void copyEnds(SampleVector& values, std::size_t half);

// differentiate on `path`, into `out` (a vector other than `curve`), reusing
// its storage: the analysis differentiates into its context's curves.
void differentiateInto(const SampleVector& curve, std::int32_t windows_size, SampleVector& out, VectorPath path);

}  // namespace scanalgo

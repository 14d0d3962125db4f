// Values the unit tests share: the special floats, the int limits, the
// degenerate-fit message and a ramp 0, 1, 2, …
#pragma once

#include <cstdint>
#include <limits>
#include <numeric>
#include <string>

#include "scan_analysis.hpp"

namespace scantest {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
inline const std::string kNoSpread = "sumXX - n * xMean * xMean == 0";

inline scanalgo::SampleVector ramp(std::size_t count) {
    scanalgo::SampleVector values(count);
    std::iota(values.begin(), values.end(), 0.0f);
    return values;
}

}  // namespace scantest

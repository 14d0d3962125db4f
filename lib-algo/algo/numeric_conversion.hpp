// Float-to-int conversions without undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace scanalgo {

// Truncates toward zero like Java's (int) cast: NaN gives 0, values beyond the
// 32-bit range give the nearest limit. In range it equals static_cast.
template <typename Real>
std::int32_t truncateToInt(Real value) {
    constexpr Real upperBound = Real(2147483648.0);  // 2^31, exact in float and double
    if (std::isnan(value)) return 0;
    if (value >= upperBound) return std::numeric_limits<std::int32_t>::max();
    if (value <= -upperBound) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace scanalgo

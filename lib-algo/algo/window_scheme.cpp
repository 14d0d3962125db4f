// The sliding-window scheme, and differentiation through it.
#include "window_scheme.hpp"

#include <string>

#include <scanalgo/curve_operations.hpp>

#include "exactness.hpp"
#include "line_fit.hpp"
#include "path_operations.hpp"
#include "preconditions.hpp"

namespace scanalgo {

std::size_t checkedHalfWindow(std::int32_t windows_size) {
    checkCondition(windows_size > 0, "windows_size <= 0");
    checkCondition(windows_size % 2 == 1, "windows_size is not odd");
    return static_cast<std::size_t>(windows_size - 1) / 2;
}

void checkCurveFitsWindow(std::size_t length, std::size_t half, const char* operation) {
    checkCondition(length > half || (length == 0 && half == 0), [&] {
        return std::string(operation) + ": curve of " + std::to_string(length) +
               " values is too short for a window of " + std::to_string(2 * half + 1);
    });
}

void copyEnds(SampleVector& values, std::size_t half) {
    const std::size_t length = values.size();
    for (std::size_t i = 0; i < half; ++i) values[i] = values[half];
    for (std::size_t i = length - half; i < length; ++i) values[i] = values[length - half - 1];
}

void differentiateInto(const SampleVector& curve, std::int32_t windows_size, SampleVector& out, VectorPath path) {
    checkAvailable(path, "differentiate");
    checkCondition(&curve != &out, "differentiate: the derivative cannot replace its own curve");
    const std::size_t half = checkedHalfWindow(windows_size);
    checkCurveFitsWindow(curve.size(), half, "differentiate");
    const std::size_t window = 2 * half + 1;
    if (curve.size() >= window) {
        // Every value is written: the fits, then the end copies. Each window is
        // fitted afresh, straight from the curve: no copy, no carried sums; only
        // the y terms differ from one window to the next.
        out.resize(curve.size());
        slidingSlopes(curve.data(), window, curve.size() - 2 * half, out.data() + half, path);
    } else {
        out.assign(curve.size(), 0.0f);  // no window fits: zeros
    }
    copyEnds(out, half);
}

SampleVector differentiate(const SampleVector& curve, std::int32_t windows_size, VectorPath path) {
    SampleVector differentiateRaw;
    differentiateInto(curve, windows_size, differentiateRaw, path);
    return differentiateRaw;
}

SampleVector differentiate(const SampleVector& curve, std::int32_t windows_size) {
    return differentiate(curve, windows_size, defaultVectorPath());
}

}  // namespace scanalgo

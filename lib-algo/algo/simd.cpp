// Which vector width the processor runs, and the NaN test of the vector paths.
#include "simd.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace scanalgo {

bool containsNaN(const float* values, std::size_t count) {
    std::size_t i = 0;
#if SCAN_SSE2
    __m128 unordered = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {
        const __m128 chunk = _mm_loadu_ps(values + i);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(chunk, chunk));
    }
    if (_mm_movemask_ps(unordered) != 0) return true;
#endif
    return std::any_of(values + i, values + count, [](float value) { return std::isnan(value); });
}

bool processorHasAvx() {
#if SCAN_AVX_DISPATCH
    // __builtin_cpu_supports also asks whether the operating system saves the
    // wide registers; the explicit init makes it safe during static start-up.
    // SCAN_ALGO_NO_AVX (set to anything) keeps the library on SSE2, which gives
    // the same bits: the tests run that way too.
    static const bool hasAvx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0 && std::getenv("SCAN_ALGO_NO_AVX") == nullptr;
    }();
    return hasAvx;
#else
    return false;
#endif
}

}  // namespace scanalgo

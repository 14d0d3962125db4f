// Which vector width the processor runs, and the test of the vector paths for values they leave to scalar code.
#include "simd.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace scanalgo {

bool allFinite(const float* values, std::size_t count) {
    std::size_t i = 0;
#if SCAN_SSE2
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (; i + 4 <= count; i += 4) {
        const __m128 magnitude = _mm_and_ps(_mm_loadu_ps(values + i), magnitudeMask);
        finite = _mm_and_ps(finite, _mm_cmplt_ps(magnitude, infinity));  // false for NaN
    }
    if (_mm_movemask_ps(finite) != 0xf) return false;
#endif
    return std::all_of(values + i, values + count, [](float value) { return std::isfinite(value); });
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

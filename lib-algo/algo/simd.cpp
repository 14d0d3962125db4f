// Which vector width the processor runs.
#include "simd.hpp"

namespace scanalgo {

bool processorHasAvx() {
#if SCAN_AVX_DISPATCH
    // __builtin_cpu_supports also asks whether the operating system saves the
    // wide registers; the explicit init makes it safe during static start-up.
    static const bool hasAvx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return hasAvx;
#else
    return false;
#endif
}

}  // namespace scanalgo

// Which vector code an operation runs, and which paths this build and
// processor run. Every path gives the same bits; the choice is an argument
// (path_operations.hpp), so that tests and fuzzers compare the paths in one
// process. The public operations (scan_analysis.hpp, curve_operations.hpp)
// take defaultVectorPath().
#pragma once

#include <cstdint>
#include <vector>

namespace scanalgo {

// Scalar code only; SSE2 vectors; AVX vectors where an operation has them, SSE2 elsewhere.
enum class VectorPath { Scalar, Sse2, Avx };

// The widest path this build and processor run; at most SSE2 when the
// environment sets SCAN_ALGO_NO_AVX (to anything), the user's way to keep AVX out.
VectorPath defaultVectorPath();

// The paths this build and processor run, narrowest first: always Scalar;
// Sse2 on x86-64 unless the build leaves vector code out (SCAN_SIMD=OFF); Avx
// where the processor and its operating system have it as well.
const std::vector<VectorPath>& availableVectorPaths();

// Bit p set where VectorPath p is available; worked out on first use.
unsigned detectAvailablePathBits();
inline bool isAvailable(VectorPath path) {
    static const unsigned bits = detectAvailablePathBits();
    const unsigned bit = static_cast<unsigned>(path);
    return bit < 3 && ((bits >> bit) & 1u) != 0;
}

// "scalar", "sse2", "avx".
const char* nameOf(VectorPath path);

// Refuses a path this build or processor does not run, naming `operation`.
[[noreturn]] void refuseUnavailablePath(VectorPath path, const char* operation);
inline void checkAvailable(VectorPath path, const char* operation) {
    if (!isAvailable(path)) refuseUnavailablePath(path, operation);
}

}  // namespace scanalgo

// Which vector paths this build and processor run, and the default one.
#include "vector_path.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "exactness.hpp"
#include "simd.hpp"

namespace scanalgo {
namespace {

constexpr unsigned bitOf(VectorPath path) { return 1u << static_cast<unsigned>(path); }

bool processorHasAvx() {
#if SCAN_AVX_DISPATCH
    // __builtin_cpu_supports also asks whether the operating system saves the
    // wide registers; the explicit init makes it safe during static start-up.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
#else
    return false;
#endif
}

}  // namespace

unsigned detectAvailablePathBits() {
    unsigned bits = bitOf(VectorPath::Scalar);
    if (SCAN_SSE2) bits |= bitOf(VectorPath::Sse2);
    if (processorHasAvx()) bits |= bitOf(VectorPath::Avx);
    return bits;
}

const std::vector<VectorPath>& availableVectorPaths() {
    static const std::vector<VectorPath> paths = [] {
        std::vector<VectorPath> available;
        for (const VectorPath path : {VectorPath::Scalar, VectorPath::Sse2, VectorPath::Avx}) {
            if (isAvailable(path)) available.push_back(path);
        }
        return available;
    }();
    return paths;
}

VectorPath defaultVectorPath() {
    static const VectorPath path = [] {
        const VectorPath widest = availableVectorPaths().back();
        if (widest == VectorPath::Avx && std::getenv("SCAN_ALGO_NO_AVX") != nullptr) return VectorPath::Sse2;
        return widest;
    }();
    return path;
}

const char* nameOf(VectorPath path) {
    switch (path) {
        case VectorPath::Scalar: return "scalar";
        case VectorPath::Sse2: return "sse2";
        case VectorPath::Avx: return "avx";
    }
    return "unknown";
}

void refuseUnavailablePath(VectorPath path, const char* operation) {
    throw std::runtime_error(std::string(operation) + ": this build or processor has no " + nameOf(path) + " path");
}

}  // namespace scanalgo

// The vector instructions the library's vector paths use. SSE2 is part of
// every x86-64 target; AVX code is compiled function by function (SCAN_AVX)
// and runs only where the processor has it, so the library still runs on
// x86-64 processors without it. Elsewhere, and in builds with SCAN_NO_SIMD
// (SCAN_SIMD=OFF), only the scalar code is compiled.
#pragma once

#include "vector_path.hpp"

#if defined(__SSE2__) && !defined(SCAN_NO_SIMD)
#include <emmintrin.h>
#define SCAN_SSE2 1
#else
#define SCAN_SSE2 0
#endif

#if SCAN_SSE2 && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SCAN_AVX_DISPATCH 1
#define SCAN_AVX __attribute__((target("avx")))
#else
#define SCAN_AVX_DISPATCH 0
#endif

namespace scanalgo {

// Whether `path` runs SSE2 code where an operation has it (AVX includes it).
constexpr bool takesSse2(VectorPath path) { return path != VectorPath::Scalar; }

}  // namespace scanalgo

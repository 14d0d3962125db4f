// SSE2 is part of every x86-64 target; elsewhere the scalar loops run alone.
// Wider vectors are chosen at run time, function by function (SCAN_AVX), so
// the library still runs on x86-64 processors without them.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#define SCAN_SSE2 1
#else
#define SCAN_SSE2 0
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SCAN_AVX_DISPATCH 1
#define SCAN_AVX __attribute__((target("avx")))
#else
#define SCAN_AVX_DISPATCH 0
#endif

#include <cstddef>

namespace scanalgo {

// Whether every one of values[0..count) is finite (neither NaN nor ±∞).
bool allFinite(const float* values, std::size_t count);

// Whether this processor (and its operating system) runs AVX code, and the
// environment does not set SCAN_ALGO_NO_AVX.
bool processorHasAvx();

}  // namespace scanalgo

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

namespace scanalgo {

// Whether this processor (and its operating system) runs AVX code.
bool processorHasAvx();

}  // namespace scanalgo

// Included by every source of the library. Each result is fixed down to its
// single- and double-precision operations and their order; fast-math would
// reorder, fuse or drop them, so such a build is refused. (Contraction into
// fused multiply-adds is switched off by scan_exactness_options in CMake.)
#pragma once

#if defined(__FAST_MATH__) || defined(_M_FP_FAST)
#error "the scan analysis must be compiled without fast-math (-ffast-math, /fp:fast): its results are fixed bit for bit"
#endif

// 32-bit x86 keeps float and double in SSE2 registers (-msse2 -mfpmath=sse,
// scan_exactness_options): the x87 rounds to a 64-bit significand first.
#if (defined(__i386__) && defined(__GNUC__) && !defined(__SSE2_MATH__)) || (defined(_MSC_VER) && defined(_M_IX86) && _M_IX86_FP < 2)
#error "the scan analysis must do its 32-bit x86 arithmetic in SSE2 (-msse2 -mfpmath=sse, /arch:SSE2), not the x87"
#endif

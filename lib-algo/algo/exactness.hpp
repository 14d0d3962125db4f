// Included by every source of the library. Each result is fixed down to its
// single- and double-precision operations and their order; fast-math would
// reorder, fuse or drop them, so such a build is refused. (Contraction into
// fused multiply-adds is switched off by scan_exactness_options in CMake.)
#pragma once

#if defined(__FAST_MATH__) || defined(_M_FP_FAST)
#error "the scan analysis must be compiled without fast-math (-ffast-math, /fp:fast): its results are fixed bit for bit"
#endif

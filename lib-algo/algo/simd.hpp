// SSE2 is part of every x86-64 target; elsewhere the scalar loops run alone.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#define SCAN_SSE2 1
#else
#define SCAN_SSE2 0
#endif

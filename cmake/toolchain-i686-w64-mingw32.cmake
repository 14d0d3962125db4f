# 32-bit Windows, cross-compiled with Debian's g++-mingw-w64-i686-posix; programs run under Wine's
# 32-bit side (wine32). Its arithmetic is SSE2's, never the x87's: scan_exactness_options.
set(SCAN_CROSS_TRIPLE i686-w64-mingw32)
set(SCAN_CROSS_PROCESSOR x86)
include("${CMAKE_CURRENT_LIST_DIR}/CrossWindowsToolchain.cmake")

# 64-bit Windows, cross-compiled with Debian's g++-mingw-w64-x86-64-posix; programs run under Wine.
set(SCAN_CROSS_TRIPLE x86_64-w64-mingw32)
set(SCAN_CROSS_PROCESSOR x86_64)
include("${CMAKE_CURRENT_LIST_DIR}/CrossWindowsToolchain.cmake")

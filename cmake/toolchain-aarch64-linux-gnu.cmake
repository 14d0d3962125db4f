# Linux on 64-bit ARM, cross-compiled with Debian's g++-aarch64-linux-gnu;
# programs run under qemu-aarch64.
set(SCAN_CROSS_TRIPLE aarch64-linux-gnu)
set(SCAN_CROSS_PROCESSOR aarch64)
set(SCAN_CROSS_QEMU qemu-aarch64)
set(SCAN_CROSS_DEBIAN_ARCH arm64)
include("${CMAKE_CURRENT_LIST_DIR}/CrossLinuxToolchain.cmake")

# Linux on little-endian 64-bit POWER, cross-compiled with Debian's g++-powerpc64le-linux-gnu;
# programs run under qemu-ppc64le.
set(SCAN_CROSS_TRIPLE powerpc64le-linux-gnu)
set(SCAN_CROSS_PROCESSOR ppc64le)
set(SCAN_CROSS_QEMU qemu-ppc64le)
set(SCAN_CROSS_DEBIAN_ARCH ppc64el)
include("${CMAKE_CURRENT_LIST_DIR}/CrossLinuxToolchain.cmake")

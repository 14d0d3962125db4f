# Linux on 32-bit ARM (armv7-a, hard-float EABI), cross-compiled with Debian's
# g++-arm-linux-gnueabihf (its defaults: Thumb-2, VFPv3-D16, no NEON for float arithmetic);
# programs run under qemu-arm.
set(SCAN_CROSS_TRIPLE arm-linux-gnueabihf)
# As uname names an armv7 board's processor.
set(SCAN_CROSS_PROCESSOR armv7l)
set(SCAN_CROSS_QEMU qemu-arm)
set(SCAN_CROSS_DEBIAN_ARCH armhf)
# Threaded programs crash under qemu-arm against the cross toolchain's own C library: they run
# against Debian's armhf multiarch libraries instead (libc6:armhf, libstdc++6:armhf).
set(SCAN_CROSS_RUN_ON_MULTIARCH ON)
include("${CMAKE_CURRENT_LIST_DIR}/CrossLinuxToolchain.cmake")

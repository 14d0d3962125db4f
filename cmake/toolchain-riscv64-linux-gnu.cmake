# Linux on 64-bit RISC-V, cross-compiled with Debian's g++-riscv64-linux-gnu;
# programs run under qemu-riscv64.
set(SCAN_CROSS_TRIPLE riscv64-linux-gnu)
set(SCAN_CROSS_PROCESSOR riscv64)
set(SCAN_CROSS_QEMU qemu-riscv64)
# Debian 12 has no riscv64 JDK.
set(SCAN_CROSS_DEBIAN_ARCH "")
include("${CMAKE_CURRENT_LIST_DIR}/CrossLinuxToolchain.cmake")

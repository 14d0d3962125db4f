# Linux on IBM Z (64-bit, big-endian), cross-compiled with Debian's g++-s390x-linux-gnu; programs
# run under qemu-s390x.
set(SCAN_CROSS_TRIPLE s390x-linux-gnu)
set(SCAN_CROSS_PROCESSOR s390x)
set(SCAN_CROSS_QEMU qemu-s390x)
# Debian's s390x JDK is not of the same build as the amd64 one and cannot be installed beside it.
set(SCAN_CROSS_DEBIAN_ARCH "")
include("${CMAKE_CURRENT_LIST_DIR}/CrossLinuxToolchain.cmake")

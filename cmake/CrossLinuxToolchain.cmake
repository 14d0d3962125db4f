# The shared part of the Linux cross toolchain files: Debian's cross compiler of the target triple
# SCAN_CROSS_TRIPLE for processor SCAN_CROSS_PROCESSOR, and programs run under SCAN_CROSS_QEMU with
# the cross C library. Each toolchain-<triple>.cmake sets these three (and SCAN_CROSS_DEBIAN_ARCH,
# the Debian architecture whose JDK the Java tests run under, empty where Debian has none;
# SCAN_CROSS_RUN_ON_MULTIARCH, to run programs on that architecture's multiarch libraries
# instead of the cross C library) and includes this file.
set(SCAN_CROSS_SYSTEM Linux)
set(SCAN_CROSS_REQUIRED SCAN_CROSS_QEMU)
include("${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake")
set(CMAKE_C_COMPILER ${SCAN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${SCAN_CROSS_TRIPLE}-g++)

if(SCAN_CROSS_RUN_ON_MULTIARCH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SCAN_CROSS_QEMU} -L /)
else()
  # The library path keeps the cross loader on its own C library: with Debian's multiarch libraries
  # of the target installed (its JDK brings them) it would otherwise load that other libc, and a
  # loader and libc of different builds hang in the first pthread_create.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SCAN_CROSS_QEMU} -L /usr/${SCAN_CROSS_TRIPLE}
      -E LD_LIBRARY_PATH=/usr/${SCAN_CROSS_TRIPLE}/lib)
endif()

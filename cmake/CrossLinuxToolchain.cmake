# The shared part of the Linux cross toolchain files: Debian's cross compiler of the target triple
# SCAN_CROSS_TRIPLE for processor SCAN_CROSS_PROCESSOR, and programs run under SCAN_CROSS_QEMU with
# the cross C library. Each toolchain-<triple>.cmake sets these three (and SCAN_CROSS_DEBIAN_ARCH,
# the Debian architecture whose JDK the Java tests run under, empty where Debian has none) and
# includes this file.
foreach(variable SCAN_CROSS_TRIPLE SCAN_CROSS_PROCESSOR SCAN_CROSS_QEMU)
  if(NOT ${variable})
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} needs ${variable}")
  endif()
endforeach()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${SCAN_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${SCAN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${SCAN_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${SCAN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The library path keeps the cross loader on its own C library: with Debian's multiarch libraries
# of the target installed (its JDK brings them) it would otherwise load that other libc, and a
# loader and libc of different builds hang in the first pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR ${SCAN_CROSS_QEMU} -L /usr/${SCAN_CROSS_TRIPLE}
    -E LD_LIBRARY_PATH=/usr/${SCAN_CROSS_TRIPLE}/lib)

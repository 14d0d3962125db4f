# The JDK that the Java tests of a Linux cross build run under: Debian's JDK of the target's
# architecture (SCAN_CROSS_DEBIAN_ARCH, from the toolchain file) under qemu-user, through a launcher
# script in the build folder that takes java's arguments. Sets scan_jdks_java to that launcher, or
# leaves it empty where the toolchain names no such JDK.
set(scan_jdks_java "")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND SCAN_CROSS_DEBIAN_ARCH)
  set(SCAN_TARGET_JDK "/usr/lib/jvm/java-17-openjdk-${SCAN_CROSS_DEBIAN_ARCH}" CACHE PATH
      "the ${SCAN_CROSS_DEBIAN_ARCH} JDK run under ${SCAN_CROSS_QEMU}")
  cmake_path(GET SCAN_TARGET_JDK FILENAME scan_target_jdk_name)
  set(scan_launcher "${PROJECT_BINARY_DIR}/emulated-jdk/${scan_target_jdk_name}/bin/java")
  # A 32-bit program under qemu-user cannot list a folder of ext4 and other file systems that give
  # 64-bit positions in folders (the host's getdents64 answers, and qemu fails with EOVERFLOW
  # where the 32-bit answer has no room; a 32-bit process on a 64-bit kernel gets 32-bit positions).
  # Its temporary folder, which the tests and the loader list and empty, is made in a tmpfs folder
  # instead, and removed afterwards.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(SCAN_EMULATED_TMP_PARENT /dev/shm CACHE PATH
        "where the emulated 32-bit JDK's temporary folders go: a file system whose folders 32-bit qemu-user can list (tmpfs)")
    set(scan_run_java [[tmp=$(mktemp -d "@SCAN_EMULATED_TMP_PARENT@/scan-emulated-jvm.XXXXXX") || exit 1
status=0
@SCAN_CROSS_QEMU@ -L / "@SCAN_TARGET_JDK@/bin/java" "-Djava.io.tmpdir=$tmp" "$@" || status=$?
rm -rf "$tmp"
exit "$status"]])
  else()
    set(scan_run_java [[exec @SCAN_CROSS_QEMU@ -L / "@SCAN_TARGET_JDK@/bin/java" "$@"]])
  endif()
  string(CONFIGURE "${scan_run_java}" scan_run_java @ONLY)
  # The JDK's own libraries come from the host's multiarch folders of that architecture: prefix "/".
  file(CONFIGURE OUTPUT "${scan_launcher}" @ONLY CONTENT [[#!/bin/sh
if [ ! -x "@SCAN_TARGET_JDK@/bin/java" ]; then
  echo "no @SCAN_CROSS_DEBIAN_ARCH@ JDK at @SCAN_TARGET_JDK@ (Debian: dpkg --add-architecture @SCAN_CROSS_DEBIAN_ARCH@ and install openjdk-17-jdk-headless:@SCAN_CROSS_DEBIAN_ARCH@)" >&2
  exit 127
fi
@scan_run_java@
]])
  file(CHMOD "${scan_launcher}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                            WORLD_READ WORLD_EXECUTE)
  set(scan_jdks_java "${scan_launcher}")
else()
  message(STATUS "no JDK runs for ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR} here: the Java tests are left out")
endif()
set(SCAN_EMULATED_JAVA "${scan_jdks_java}" CACHE INTERNAL "java of the target platform's JDK, under its emulator")

# The JDK that the Java tests of a cross build run under: the target platform's JDK under
# qemu-user, through a launcher script in the build folder that takes java's arguments.
# Sets scan_jdks_java to that launcher, or leaves it empty where no emulated JDK applies.
set(scan_jdks_java "")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(SCAN_TARGET_JDK /usr/lib/jvm/java-17-openjdk-arm64 CACHE PATH "the arm64 JDK run under qemu-aarch64")
  cmake_path(GET SCAN_TARGET_JDK FILENAME scan_target_jdk_name)
  set(scan_launcher "${PROJECT_BINARY_DIR}/emulated-jdk/${scan_target_jdk_name}/bin/java")
  # The JDK's own libraries come from the host's arm64 multiarch folders: prefix "/".
  file(CONFIGURE OUTPUT "${scan_launcher}" @ONLY CONTENT [[#!/bin/sh
if [ ! -x "@SCAN_TARGET_JDK@/bin/java" ]; then
  echo "no arm64 JDK at @SCAN_TARGET_JDK@ (Debian: dpkg --add-architecture arm64 and install openjdk-17-jdk-headless:arm64)" >&2
  exit 127
fi
exec qemu-aarch64 -L / "@SCAN_TARGET_JDK@/bin/java" "$@"
]])
  file(CHMOD "${scan_launcher}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                            WORLD_READ WORLD_EXECUTE)
  set(scan_jdks_java "${scan_launcher}")
endif()
set(SCAN_EMULATED_JAVA "${scan_jdks_java}" CACHE INTERNAL "java of the target platform's JDK, under its emulator")

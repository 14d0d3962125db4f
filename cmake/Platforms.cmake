# What the multi-platform jar carries, in one place.
#
# SCAN_PLATFORM_PRESETS: one workflow preset per platform, each building and testing that platform
# (`release` is this machine's, Linux x86-64; the others are cross builds whose configure, build,
# test and workflow presets are in cmake/presets/<name>.json, included by CMakePresets.json). The
# scripts read the list with `cmake -P cmake/Platforms.cmake`, which prints one a line; the
# multi-platform jar (scripts/build-jar.sh) bundles the libraries of each.
set(SCAN_PLATFORM_PRESETS
  release
  linux-aarch64
  windows-x86_64
  linux-ppc64le
  linux-s390x
  linux-riscv64
  linux-armhf
  windows-x86)

# SCAN_JNI_LIBRARIES: the JNI library targets every platform builds and the jar bundles, each
# under native/<os>-<arch>/ with its exports checked against its SCAN_EXPORTS target property.
set(SCAN_JNI_LIBRARIES marvesta-opt-algo-java-lib marvesta-scan-batch-java-lib)

# SCAN_C_LIBRARIES: the C library (<scanalgo/scanalgo.h>, lib-algo/c-api) every platform builds
# and tests too, with the same checks of its exports; the jar does not carry it.
set(SCAN_C_LIBRARIES scanalgo)

# The oldest GNU C library the Linux libraries are built to load on (riscv64: its first, 2.27),
# checked by CheckGlibcFloor.cmake and told by the Java loader.
set(SCAN_GLIBC_FLOOR 2.17)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(preset IN LISTS SCAN_PLATFORM_PRESETS)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${preset}")
  endforeach()
endif()

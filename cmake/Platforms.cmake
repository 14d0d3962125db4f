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

# Each processor's facts, one row each, read by GlibcFloor.cmake, CheckGlibcFloor.cmake and
# CheckNoInexactInstructions.cmake through scan_platform_facts():
#   PROCESSOR        what CMAKE_SYSTEM_PROCESSOR (uname -m, or the toolchain file) says, a regex
#   GLIBC_FLOOR      the oldest glibc its Linux libraries are built to load on (none: no Linux build)
#   FIRST_GLIBC      the architecture's first glibc symbol version, which the wrappers of
#                    lib-algo/glibc-floor bind to (riscv64's first is 2.27: its floor too)
#   FMA              the disassembler's mnemonics of its fused multiply-adds (x86: vfmadd…;
#                    aarch64: fmadd, fmla, …; POWER: fmadds, xvmaddasp, vmaddfp, …; z: maebr, madb,
#                    wfmadb, vfmasb, …; RISC-V: fmadd.s, vfmacc.vv, …; 32-bit ARM: vfma.f32,
#                    vfnms.f64, …, whose vmla rounds the product first)
#   FMA_PROBE_FLAGS  what the compiler needs, besides -O3 -ffp-contract=fast, to emit them
function(scan_platform name)
  cmake_parse_arguments(PARSE_ARGV 1 row "" "PROCESSOR;GLIBC_FLOOR;FIRST_GLIBC;FMA" "FMA_PROBE_FLAGS")
  set(SCAN_PLATFORM_NAMES ${SCAN_PLATFORM_NAMES} ${name} PARENT_SCOPE)
  foreach(field PROCESSOR GLIBC_FLOOR FIRST_GLIBC FMA FMA_PROBE_FLAGS)
    set(SCAN_PLATFORM_${name}_${field} "${row_${field}}" PARENT_SCOPE)
  endforeach()
endfunction()
set(SCAN_PLATFORM_NAMES "")
scan_platform(x86_64  PROCESSOR "^(x86_64|AMD64|amd64)$" GLIBC_FLOOR 2.17 FIRST_GLIBC 2.2.5
                      FMA "v?fn?m(add|sub)[a-z0-9.]*" FMA_PROBE_FLAGS -mfma)
scan_platform(x86     PROCESSOR "^([xX]86|i[3-6]86)$"
                      FMA "v?fn?m(add|sub)[a-z0-9.]*" FMA_PROBE_FLAGS -mfma)
scan_platform(aarch64 PROCESSOR "^(aarch64|arm64|ARM64)$" GLIBC_FLOOR 2.17 FIRST_GLIBC 2.17
                      FMA "v?fn?m(add|sub)[a-z0-9.]*|fml[as]")
scan_platform(ppc64le PROCESSOR "^(ppc64le|powerpc64le)$" GLIBC_FLOOR 2.17 FIRST_GLIBC 2.17
                      FMA "v?fn?m(add|sub)[a-z0-9.]*|x[sv]n?m(add|sub)[a-z]*|vn?m(add|sub)fp")
scan_platform(s390x   PROCESSOR "^s390x$" GLIBC_FLOOR 2.17 FIRST_GLIBC 2.2
                      FMA "m[as][ed]br?|[vw]fn?m[as]([sd]b)?")
scan_platform(riscv64 PROCESSOR "^riscv64$" GLIBC_FLOOR 2.27 FIRST_GLIBC 2.27
                      FMA "v?fn?m(add|sub)[a-z0-9.]*|vfn?m(acc|sac)[a-z.]*")
# Hard-float ARMv7 (the toolchain file's armv7l); fused multiply-adds came with VFPv4, under the
# same calling convention.
scan_platform(armhf   PROCESSOR "^arm(v[0-9][a-z0-9]*)?$" GLIBC_FLOOR 2.17 FIRST_GLIBC 2.4
                      FMA "vfn?m[as]\\.f(16|32|64)" FMA_PROBE_FLAGS -mfpu=vfpv4)

# scan_platform_facts(PROCESSOR PREFIX): PREFIX_NAME, PREFIX_GLIBC_FLOOR, PREFIX_FIRST_GLIBC,
# PREFIX_FMA and PREFIX_FMA_PROBE_FLAGS of the row whose PROCESSOR matches; fails on none.
function(scan_platform_facts processor prefix)
  foreach(name IN LISTS SCAN_PLATFORM_NAMES)
    if(processor MATCHES "${SCAN_PLATFORM_${name}_PROCESSOR}")
      set(${prefix}_NAME ${name} PARENT_SCOPE)
      foreach(field GLIBC_FLOOR FIRST_GLIBC FMA FMA_PROBE_FLAGS)
        set(${prefix}_${field} "${SCAN_PLATFORM_${name}_${field}}" PARENT_SCOPE)
      endforeach()
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "processor '${processor}' is in no row of cmake/Platforms.cmake (${SCAN_PLATFORM_NAMES})")
endfunction()

# SCAN_GLIBC_FLOOR: the lowest floor, which the Java loader tells and checks (a system below a
# platform's own floor, such as riscv64's, cannot exist).
set(SCAN_GLIBC_FLOOR "")
foreach(scan_name IN LISTS SCAN_PLATFORM_NAMES)
  set(scan_floor "${SCAN_PLATFORM_${scan_name}_GLIBC_FLOOR}")
  if(scan_floor AND (NOT SCAN_GLIBC_FLOOR OR scan_floor VERSION_LESS SCAN_GLIBC_FLOOR))
    set(SCAN_GLIBC_FLOOR "${scan_floor}")
  endif()
endforeach()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(preset IN LISTS SCAN_PLATFORM_PRESETS)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${preset}")
  endforeach()
endif()

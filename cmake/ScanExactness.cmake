# The compile options every target that compiles the analysis (or computes
# expected values for its tests) needs, so that each single- and
# double-precision operation stays as written: no contraction into fused
# multiply-adds, and on 32-bit x86 no x87 arithmetic, which rounds to its 64-bit significand
# first (checked by the test no-x87-arithmetic). (Fast-math is refused by
# lib-algo/algo/exactness.hpp.)
#   scan_exactness_options(target...)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^([xX]86|i[3-6]86)$")
  set(SCAN_X86_32 ON)
else()
  set(SCAN_X86_32 OFF)
endif()
function(scan_exactness_options)
  foreach(target IN LISTS ARGN)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
      target_compile_options(${target} PRIVATE -ffp-contract=off)
      if(SCAN_X86_32)
        target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
      endif()
    elseif(MSVC)
      target_compile_options(${target} PRIVATE /fp:precise)
    endif()
  endforeach()
endfunction()

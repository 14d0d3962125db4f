# The compile options every target that compiles the analysis (or computes
# expected values for its tests) needs, so that each single- and
# double-precision operation stays as written: no contraction into fused
# multiply-adds. (Fast-math is refused by lib-algo/algo/exactness.hpp.)
#   scan_exactness_options(target...)
function(scan_exactness_options)
  foreach(target IN LISTS ARGN)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
      target_compile_options(${target} PRIVATE -ffp-contract=off)
    elseif(MSVC)
      target_compile_options(${target} PRIVATE /fp:precise)
    endif()
  endforeach()
endfunction()

# Fails when the machine code of FILES holds a fused multiply-add: every product must be rounded
# before it is added, which -ffp-contract=off asks of the compiler (GCC fuses by default on
# aarch64). Covers the aarch64 scalar and vector forms and the x86 FMA instructions.
# -D OBJDUMP=… (the target's objdump) -D FILES="file;…"
foreach(file IN LISTS FILES)
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${file}"
    OUTPUT_VARIABLE code RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d failed on ${file}: ${error}")
  endif()
  string(REGEX MATCHALL "\n[^\n]*\t(v?fn?m(add|sub)[a-z0-9]*|fml[as])[ \t][^\n]*" fused "${code}")
  if(fused)
    list(LENGTH fused count)
    list(GET fused 0 first)
    string(STRIP "${first}" first)
    message(FATAL_ERROR "${file}: ${count} fused multiply-adds, the first: ${first}")
  endif()
  message(STATUS "${file}: no fused multiply-add")
endforeach()

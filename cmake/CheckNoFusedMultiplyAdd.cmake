# Fails when the machine code of FILES holds a fused multiply-add: every product must be rounded
# before it is added, which -ffp-contract=off asks of the compiler (GCC fuses by default on
# aarch64, ppc64le, s390x and riscv64). First compiles PROBE with contraction on and fails unless
# the check finds fused multiply-adds there, so that a target whose mnemonics it does not know
# cannot pass.
# -D OBJDUMP=… (the target's objdump) -D CXX=… (the target's compiler) -D PROBE=… -D WORK_DIR=…
# -D FILES="file;…"
# The scalar and vector forms of x86 (vfmadd…), aarch64 (fmadd, fmla, …), POWER (fmadds,
# xvmaddasp, vmaddfp, …), z/Architecture (maebr, madb, wfmadb, vfmasb, …) and RISC-V (fmadd.s,
# vfmacc.vv, …).
set(fused_mnemonic "v?fn?m(add|sub)[a-z0-9.]*|fml[as]|x[sv]n?m(add|sub)[a-z]*|vn?m(add|sub)fp|m[as][ed]br?|[vw]fn?m[as]([sd]b)?|vfn?m(acc|sac)[a-z.]*")

function(find_fused file result_var first_var)
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${file}"
    OUTPUT_VARIABLE code RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d failed on ${file}: ${error}")
  endif()
  string(REGEX MATCHALL "\n[^\n]*\t(${fused_mnemonic})[ \t][^\n]*" fused "${code}")
  list(LENGTH fused count)
  set(${result_var} ${count} PARENT_SCOPE)
  if(fused)
    list(GET fused 0 first)
    string(STRIP "${first}" first)
    set(${first_var} "${first}" PARENT_SCOPE)
  endif()
endfunction()

execute_process(COMMAND "${CXX}" -dumpmachine OUTPUT_VARIABLE machine OUTPUT_STRIP_TRAILING_WHITESPACE)
set(probe_flags -O3 -ffp-contract=fast)
if(machine MATCHES "^(x86_64|i[3-6]86)")
  list(APPEND probe_flags -mfma)
endif()
file(MAKE_DIRECTORY "${WORK_DIR}")
set(probe_object "${WORK_DIR}/fused_multiply_add_probe.o")
execute_process(COMMAND "${CXX}" ${probe_flags} -c "${PROBE}" -o "${probe_object}"
  RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CXX} could not compile ${PROBE}: ${error}")
endif()
find_fused("${probe_object}" count first)
if(count EQUAL 0)
  message(FATAL_ERROR "the check finds no fused multiply-add in ${PROBE} compiled with ${probe_flags} "
                      "for ${machine}: it does not know this target's mnemonics")
endif()
message(STATUS "${machine}: the probe's fused multiply-adds are found (${first})")

foreach(file IN LISTS FILES)
  find_fused("${file}" count first)
  if(count GREATER 0)
    message(FATAL_ERROR "${file}: ${count} fused multiply-adds, the first: ${first}")
  endif()
  message(STATUS "${file}: no fused multiply-add")
endforeach()

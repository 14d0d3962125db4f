# Fails when the machine code of FILES holds instructions of KIND, each of which would give other
# bits than the operations as written:
#   fused-multiply-add  every product must be rounded before it is added, which -ffp-contract=off
#                       asks of the compiler (GCC fuses by default on aarch64, ppc64le, s390x and
#                       riscv64, and on armv7 where the FPU has VFPv4)
#   x87-arithmetic      32-bit x86 must compute in SSE2 (-msse2 -mfpmath=sse): the x87 rounds to a
#                       64-bit significand first. Its loads, stores and exchanges stay allowed: the
#                       32-bit calling convention returns float and double in st(0), unchanged.
# First compiles PROBE with flags that give such instructions and fails unless the check finds them
# there, so that a target whose mnemonics it does not know cannot pass.
# -D KIND=… -D PROCESSOR=… (CMAKE_SYSTEM_PROCESSOR, whose row of Platforms.cmake gives its
# fused multiply-adds' mnemonics) -D OBJDUMP=… (the target's objdump) -D CXX=… (the target's
# compiler) -D PROBE=… -D WORK_DIR=… -D FILES="file;…"
include("${CMAKE_CURRENT_LIST_DIR}/Platforms.cmake")
scan_platform_facts("${PROCESSOR}" platform)
execute_process(COMMAND "${CXX}" -dumpmachine OUTPUT_VARIABLE machine OUTPUT_STRIP_TRAILING_WHITESPACE)
if(KIND STREQUAL "fused-multiply-add")
  set(mnemonic "${platform_FMA}")
  set(what "fused multiply-adds")
  set(probe_flags -O3 -ffp-contract=fast ${platform_FMA_PROBE_FLAGS})
elseif(KIND STREQUAL "x87-arithmetic")
  # In the disassembler's AT&T spelling: fadd, faddp, fadds, fiaddl, fsubr, fdivrp, fsqrt, …
  set(mnemonic "fi?(add|sub|subr|mul|div|divr)[pslt]?|fsqrt|fprem1?|frndint|fscale|fsin|fcos|fsincos|fptan|fpatan|f2xm1|fyl2x(p1)?|fxtract")
  set(what "x87 arithmetic instructions")
  set(probe_flags -O2 -mfpmath=387)
else()
  message(FATAL_ERROR "KIND is '${KIND}': fused-multiply-add or x87-arithmetic")
endif()

function(find_instructions file result_var first_var)
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${file}"
    OUTPUT_VARIABLE code RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d failed on ${file}: ${error}")
  endif()
  string(REGEX MATCHALL "\n[^\n]*\t(${mnemonic})[ \t\n][^\n]*" found "${code}")
  list(LENGTH found count)
  set(${result_var} ${count} PARENT_SCOPE)
  if(found)
    list(GET found 0 first)
    string(STRIP "${first}" first)
    set(${first_var} "${first}" PARENT_SCOPE)
  endif()
endfunction()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(probe_object "${WORK_DIR}/${KIND}-probe.o")
execute_process(COMMAND "${CXX}" ${probe_flags} -c "${PROBE}" -o "${probe_object}"
  RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CXX} could not compile ${PROBE}: ${error}")
endif()
find_instructions("${probe_object}" count first)
if(count EQUAL 0)
  message(FATAL_ERROR "the check finds no ${what} in ${PROBE} compiled with ${probe_flags} "
                      "for ${machine}: it does not know this target's mnemonics")
endif()
message(STATUS "${machine}: the probe's ${what} are found (${first})")

foreach(file IN LISTS FILES)
  find_instructions("${file}" count first)
  if(count GREATER 0)
    message(FATAL_ERROR "${file}: ${count} ${what}, the first: ${first}")
  endif()
  message(STATUS "${file}: no ${what}")
endforeach()

# Runs the hex dump of the fixed analyses, PROGRAM (under EMULATOR, if given), as it is and with
# SCAN_ALGO_NO_AVX, and fails unless both outputs equal REFERENCE byte for byte: the committed
# output of an x86-64 Linux build (tests/data/result-hex-dump.txt).
# With SCANS_FROM (the hex dump program), PROGRAM is a program of another interface: it is given
# the file of scans and gain cases that `SCANS_FROM --scans` prints, and its output must equal the
# reference's results of whole scans (without the published working curves, the gain curves and
# the advice of scans of other sample counts).
# RUNNER, if given, runs PROGRAM (as mono runs a .NET program).
# -D PROGRAM=… -D REFERENCE=… -D WORK_DIR=… [-D EMULATOR="command;argument;…"] [-D SCANS_FROM=…] [-D RUNNER=…]
if(NOT EXISTS "${REFERENCE}")
  message(FATAL_ERROR "no reference hex dump ${REFERENCE}")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}")

function(dump name)
  set(output "${WORK_DIR}/result-hex-dump-${name}.txt")
  execute_process(COMMAND ${ARGN} OUTPUT_FILE "${output}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} (${name}) failed: ${status}")
  endif()
  set(dump_output "${output}" PARENT_SCOPE)
endfunction()

set(arguments "")
if(SCANS_FROM)
  set(scans "${WORK_DIR}/scans.txt")
  execute_process(COMMAND ${EMULATOR} "${SCANS_FROM}" --scans OUTPUT_FILE "${scans}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SCANS_FROM} --scans failed: ${status}")
  endif()
  set(arguments "${scans}")
  file(READ "${REFERENCE}" kept)
  string(REGEX REPLACE "  (subsampled|curve|firstDerivative|secondDerivative) [0-9]+:\n(    [^\n]*\n)*" "" kept "${kept}")
  string(REGEX REPLACE "  baseline:[^\n]*\n" "" kept "${kept}")
  string(REGEX REPLACE "(gain-to-factor|factor-to-gain)[^\n]*\n" "" kept "${kept}")
  # The advice lines whose result code (the fourth number) is not kDone.
  string(REGEX REPLACE "advice [ft] [^ \n]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]*[1-9a-f][0-9a-f]* [^\n]*\n" "" kept "${kept}")
  set(REFERENCE "${WORK_DIR}/reference-whole-scans.txt")
  file(WRITE "${REFERENCE}" "${kept}")
endif()

foreach(path default no-avx)
  if(path STREQUAL "no-avx")
    set(ENV{SCAN_ALGO_NO_AVX} 1)
  else()
    unset(ENV{SCAN_ALGO_NO_AVX})
  endif()
  if(RUNNER)
    dump(${path} "${RUNNER}" "${PROGRAM}" ${arguments})
  else()
    dump(${path} ${EMULATOR} "${PROGRAM}" ${arguments})
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${dump_output}" "${REFERENCE}" RESULT_VARIABLE differs)
  if(differs)
    # Name the case and the first line that differs.
    file(STRINGS "${dump_output}" lines)
    file(STRINGS "${REFERENCE}" expected_lines)
    set(case "")
    foreach(line expected IN ZIP_LISTS lines expected_lines)
      if(expected MATCHES "^analysis |^advice ")
        set(case "${expected}: ")
      endif()
      if(NOT line STREQUAL expected)
        message(FATAL_ERROR "${dump_output} differs from ${REFERENCE}:\n${case}\n  ${line}\nexpected\n  ${expected}\n"
                            "(where the bits are meant to change, record the new reference from an x86-64 Linux "
                            "build: tests/result_hex_dump > tests/data/result-hex-dump.txt)")
      endif()
    endforeach()
    message(FATAL_ERROR "${dump_output} differs from ${REFERENCE} (line ends or length)")
  endif()
  message(STATUS "${path}: the same bytes as ${REFERENCE}")
endforeach()

# Runs the hex dump of the fixed analyses, PROGRAM (under EMULATOR, if given), as it is and with
# SCAN_ALGO_NO_AVX, and fails unless both outputs equal REFERENCE byte for byte: the committed
# output of an x86-64 Linux build (tests/data/result-hex-dump.txt).
# -D PROGRAM=… -D REFERENCE=… -D WORK_DIR=… [-D EMULATOR="command;argument;…"]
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

foreach(path default no-avx)
  if(path STREQUAL "no-avx")
    set(ENV{SCAN_ALGO_NO_AVX} 1)
  else()
    unset(ENV{SCAN_ALGO_NO_AVX})
  endif()
  dump(${path} ${EMULATOR} "${PROGRAM}")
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

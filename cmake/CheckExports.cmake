# Fails unless the JNI library exports exactly the JNI functions in EXPECTED (by default the three of
# ScanResultAnalysisAlgo) and, with -D CHECK_DEPENDENCIES=ON, needs nothing beyond the system's C
# runtime: the C library, libm, libdl, libpthread and the loader on Linux, KERNEL32 and the C
# runtime DLL on Windows.
# -D LIBRARY=… -D OBJDUMP=… (the target's objdump) [-D CHECK_DEPENDENCIES=ON] [-D EXPECTED="name;…"]
execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIBRARY}")
endif()

if(LIBRARY MATCHES "\\.dll$")
  # PE: the export name table lists "[ordinal] name"; each import is a "DLL Name:" line.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)" table "${headers}")
  # (Brackets would split CMake lists wrongly: the ordinals go before the names become one.)
  string(REGEX REPLACE "[ \t]*\\[[ 0-9]+\\][ \t]*" "" table "${CMAKE_MATCH_1}")
  string(STRIP "${table}" table)
  string(REPLACE "\n" ";" names "${table}")
  string(REGEX MATCHALL "DLL Name: [^\n]+" needed "${headers}")
  list(TRANSFORM needed REPLACE "^DLL Name: " "")
  set(system_libraries "^(KERNEL32|msvcrt)\\.dll$")
else()
  # ELF: the dynamic symbol table, and the NEEDED entries of the dynamic section.
  execute_process(COMMAND "${OBJDUMP}" -T "${LIBRARY}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -T failed on ${LIBRARY}")
  endif()
  string(REGEX MATCHALL "\n[0-9a-f]+ [^\n]+" entries "${symbols}")
  list(FILTER entries EXCLUDE REGEX "\\*UND\\*|^\n[0-9a-f]+ l")  # undefined, or local (section symbols)
  list(TRANSFORM entries REPLACE ".*[ \t]" "")
  set(names "${entries}")
  string(REGEX MATCHALL "NEEDED[ \t]+[^\n]+" needed "${headers}")
  list(TRANSFORM needed REPLACE "^NEEDED[ \t]+" "")
  set(system_libraries "^(libc\\.so\\.[0-9]+|libm\\.so\\.[0-9]+|libdl\\.so\\.2|libpthread\\.so\\.0|ld-linux[-a-z0-9_]*\\.so\\.[0-9]+)$")
endif()

list(SORT names)
if(DEFINED EXPECTED)
  set(expected "${EXPECTED}")
else()
  set(expected
    Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_algoProcess
    Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_fScanQmxOptAlgoPreProcess
    Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_tScanQmxOptAlgoPreProcess)
endif()
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ from the JNI functions ${expected}: ${names}")
endif()
message(STATUS "exports: ${names}")

if(CHECK_DEPENDENCIES)
  set(others "${needed}")
  list(FILTER others EXCLUDE REGEX "${system_libraries}")
  if(others)
    message(FATAL_ERROR "the library needs more than the system's C runtime: ${needed}")
  endif()
  message(STATUS "needs only ${needed}")
endif()

# Fails unless the shared library exports exactly the three JNI functions.
find_program(NM nm REQUIRED)
execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${symbols}")
list(TRANSFORM names STRIP)
list(SORT names)
set(expected
  Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_algoProcess
  Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_fScanQmxOptAlgoPreProcess
  Java_com_velmora_olvo_utils_ScanResultAnalysisAlgo_tScanQmxOptAlgoPreProcess)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ from the three JNI functions:\n${symbols}")
endif()
message(STATUS "exports: ${names}")

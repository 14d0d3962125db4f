# Fails unless the shared library exports exactly the three JNI functions and, with
# -D CHECK_LDD=ON, needs nothing beyond the C library, the math library and the loader.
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

if(CHECK_LDD)
  find_program(LDD ldd REQUIRED)
  execute_process(COMMAND "${LDD}" "${LIBRARY}" OUTPUT_VARIABLE needed RESULT_VARIABLE status)
  string(REPLACE "\n" ";" lines "${needed}")
  set(libraries "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(REGEX REPLACE "[ \t].*" "" library "${line}")
    if(library)
      list(APPEND libraries "${library}")
    endif()
  endforeach()
  list(FILTER libraries EXCLUDE REGEX "^(linux-vdso|linux-gate)\\.so|^libc\\.so|^libm\\.so|ld-linux")
  if(NOT status EQUAL 0 OR libraries)
    message(FATAL_ERROR "the library needs more than libc, libm and the loader:\n${needed}")
  endif()
  message(STATUS "needs only libc, libm and the loader")
endif()

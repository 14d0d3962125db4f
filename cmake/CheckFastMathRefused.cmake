# Compiles each source of the library with -ffast-math (preprocessing only) and
# fails unless every one is refused by its #error.
# -D CXX=… -D SOURCE_DIR=… -D SOURCES=a.cpp,b.cpp,…
string(REPLACE "," ";" sources "${SOURCES}")
foreach(source IN LISTS sources)
  execute_process(
    COMMAND "${CXX}" -std=c++17 -ffast-math -E "-I${SOURCE_DIR}/include" "${SOURCE_DIR}/${source}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT err MATCHES "without fast-math")
    message(FATAL_ERROR "${source} compiles under -ffast-math without the exactness #error:\n${err}")
  endif()
endforeach()
message(STATUS "all sources refuse -ffast-math")

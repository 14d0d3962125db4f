# cmake --install into a temporary prefix, a find_package consumer built and run against it,
# and the Debian package unpacked with dpkg -x to check its files.
# -D BUILD_DIR=… -D CONSUMER_SOURCE=… -D WORK_DIR=… -D GENERATOR=… -D CXX=…
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(expected_files
  lib/libmarvesta-opt-algo-java-lib.so
  lib/libmarvesta-scan-batch-java-lib.so
  lib/libscan-algo.a
  include/scanalgo/scan_analysis.hpp
  include/scanalgo/scan_geometry.hpp
  include/scanalgo/curve_operations.hpp
  include/scanalgo/curve_tools.hpp
  include/scanalgo/bulk_analysis.hpp
  lib/cmake/ScanAnalysis/ScanAnalysisConfig.cmake
  share/java/marvesta-opt-algo-java.jar)
function(expect_files root)
  foreach(file IN LISTS expected_files)
    if(NOT EXISTS "${root}/${file}")
      message(FATAL_ERROR "missing ${root}/${file}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
expect_files("${prefix}")

run("${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE}" -B "${WORK_DIR}/consumer" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer")
run("${WORK_DIR}/consumer/consumer")
message(STATUS "consumer: ${run_output}")

find_program(DPKG dpkg)
cmake_path(GET CMAKE_COMMAND PARENT_PATH cmake_bin)
find_program(CPACK cpack HINTS "${cmake_bin}" REQUIRED)
run("${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}/packages")
file(GLOB debs "${WORK_DIR}/packages/*.deb")
file(GLOB tarballs "${WORK_DIR}/packages/*.tar.gz")
if(NOT debs OR NOT tarballs)
  message(FATAL_ERROR "cpack made no .deb or no .tar.gz in ${WORK_DIR}/packages")
endif()
if(DPKG)
  run("${DPKG}" -x ${debs} "${WORK_DIR}/deb-root")
  expect_files("${WORK_DIR}/deb-root/usr")
  message(STATUS "Debian package holds the expected files")
endif()

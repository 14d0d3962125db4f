# cmake --install into a temporary prefix, a find_package consumer built and run against it, the
# C consumer built against it with pkg-config's flags (C99, pedantic, warnings as errors) and its
# output compared with the committed hex dump, and the Debian packages (the libraries', and the
# tool's with TOOL on) read with dpkg-deb: their Depends fields and files.
# -D BUILD_DIR=… -D CONSUMER_SOURCE=… -D WORK_DIR=… -D GENERATOR=… -D CXX=… -D VERSION=…
# -D CC=… -D C_CONSUMER=… (tests/c-api/c_consumer.c) -D SCANS_FROM=… (result_hex_dump) -D REFERENCE=…
# [-D TOOL=ON]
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
  lib/libscanalgo.so
  lib/libscanalgo.so.1
  lib/pkgconfig/scanalgo.pc
  include/scanalgo/scanalgo.h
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

find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
foreach(query cflags libs variable=libdir)
  run("${PKG_CONFIG}" --${query} scanalgo)
  string(STRIP "${run_output}" output)
  string(REGEX REPLACE "^variable=" "" name "${query}")
  separate_arguments(pc_${name} UNIX_COMMAND "${output}")
endforeach()
run("${CC}" -std=c99 -Wall -Wextra -pedantic -Werror ${pc_cflags} "${C_CONSUMER}" ${pc_libs}
    "-Wl,-rpath,${pc_libdir}" -o "${WORK_DIR}/c_consumer")
run("${CMAKE_COMMAND}" -D "PROGRAM=${WORK_DIR}/c_consumer" -D "SCANS_FROM=${SCANS_FROM}" -D "REFERENCE=${REFERENCE}"
    -D "WORK_DIR=${WORK_DIR}/c-consumer" -P "${CMAKE_CURRENT_LIST_DIR}/CompareHexDump.cmake")
message(STATUS "C consumer built with pkg-config's flags: the hex dump's results")

find_program(DPKG_DEB dpkg-deb)
cmake_path(GET CMAKE_COMMAND PARENT_PATH cmake_bin)
find_program(CPACK cpack HINTS "${cmake_bin}" REQUIRED)
run("${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}/packages")
file(GLOB tarballs "${WORK_DIR}/packages/*.tar.gz")
file(GLOB library_deb "${WORK_DIR}/packages/libscan-analysis_${VERSION}_*.deb")
file(GLOB tool_deb "${WORK_DIR}/packages/scan-analysis_${VERSION}_*.deb")
if(NOT tarballs OR NOT library_deb OR (TOOL AND NOT tool_deb))
  message(FATAL_ERROR "cpack made no .tar.gz, no libscan-analysis .deb or no scan-analysis .deb in ${WORK_DIR}/packages")
endif()
if(NOT DPKG_DEB)
  return()
endif()

# Each package's Depends field: the libraries need the C library alone, the tool them and Java.
function(expect_depends deb expected)
  run("${DPKG_DEB}" --field "${deb}" Depends)
  string(STRIP "${run_output}" depends)
  if(NOT depends STREQUAL expected)
    message(FATAL_ERROR "${deb}: Depends is '${depends}', expected '${expected}'")
  endif()
  message(STATUS "${deb}: Depends: ${depends}")
endfunction()
expect_depends("${library_deb}" "libc6")
run("${DPKG_DEB}" -x "${library_deb}" "${WORK_DIR}/deb-root")
expect_files("${WORK_DIR}/deb-root/usr")
if(TOOL)
  expect_depends("${tool_deb}"
    "libscan-analysis (= ${VERSION}), openjdk-17-jre-headless | java17-runtime-headless")
  run("${DPKG_DEB}" -x "${tool_deb}" "${WORK_DIR}/tool-deb-root")
  foreach(file bin/scan-analysis share/scan-analysis/scan-analysis.jar share/man/man1/scan-analysis.1)
    if(NOT EXISTS "${WORK_DIR}/tool-deb-root/usr/${file}")
      message(FATAL_ERROR "the tool's package lacks /usr/${file}")
    endif()
  endforeach()
  file(GLOB_RECURSE tool_jars "${WORK_DIR}/tool-deb-root/usr/share/java/*")
  if(tool_jars)
    message(FATAL_ERROR "the tool's package holds the libraries' jars: ${tool_jars}")
  endif()
endif()
message(STATUS "the Debian packages hold the expected files")

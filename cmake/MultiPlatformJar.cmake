# Builds the jar of every platform preset (cmake/Platforms.cmake) in its own build folder,
# build/<preset>, and writes one jar of all their entries (the same classes in each, and each one's
# native/<os>-<arch>/ folder) with PackJar.cmake, so that it too is reproducible. The preset of the
# calling build (OWN_PRESET) is not built again: its jar is the target's dependency.
# -D SOURCE_DIR=… -D OWN_PRESET=… -D JAR_TOOL=… -D MANIFEST=… -D DATE=… -D OUTPUT=…
cmake_minimum_required(VERSION 3.25)
include("${SOURCE_DIR}/cmake/Platforms.cmake")

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

set(jars "")
set(platforms "")
foreach(preset IN LISTS SCAN_PLATFORM_PRESETS)
  # Every preset builds into build/<preset> (cmake/presets/base.json).
  set(build "${SOURCE_DIR}/build/${preset}")
  if(NOT preset STREQUAL OWN_PRESET)
    message(STATUS "the jar of ${preset}")
    if(NOT EXISTS "${build}/CMakeCache.txt")
      run("${CMAKE_COMMAND}" --preset "${preset}")
    endif()
    run("${CMAKE_COMMAND}" --build "${build}" --target scan-java-jar)
  endif()
  file(STRINGS "${build}/CMakeCache.txt" platform REGEX "^SCAN_NATIVE_PLATFORM:")
  string(REGEX REPLACE "^[^=]*=" "" platform "${platform}")
  if(platform IN_LIST platforms)
    message(FATAL_ERROR "two platform presets build ${platform}")
  endif()
  list(APPEND platforms "${platform}")
  list(APPEND jars "${build}/java/marvesta-opt-algo-java.jar")
endforeach()

cmake_path(GET OUTPUT PARENT_PATH out)
# (Not through run(): its arguments would split the list of jars.)
execute_process(COMMAND "${CMAKE_COMMAND}" "-DJAR_TOOL=${JAR_TOOL}" "-DOUT=${OUTPUT}" "-DDATE=${DATE}"
  "-DMANIFEST=${MANIFEST}" "-DSTAGING=${out}/staging" "-DEXTRACT=${jars}" -P "${SOURCE_DIR}/cmake/PackJar.cmake"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${OUTPUT}")
endif()
file(REMOVE_RECURSE "${out}/staging")
message(STATUS "${OUTPUT} carries ${platforms}")

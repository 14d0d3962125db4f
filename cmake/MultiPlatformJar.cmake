# Builds the jar of every platform preset (cmake/Platforms.cmake) in its own build folder,
# build/<preset>, and bundles their native/<os>-<arch>/ folders with the classes into one jar.
# The preset of the calling build (OWN_PRESET) is not built again: its jar is the target's dependency.
# -D SOURCE_DIR=… -D OWN_PRESET=… -D CLASSES_JAR=… -D JAR_TOOL=… -D OUTPUT=…
include("${SOURCE_DIR}/cmake/Platforms.cmake")

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

cmake_path(GET OUTPUT PARENT_PATH out)
set(staging "${out}/staging")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}")
set(bundled "")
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
  execute_process(COMMAND "${JAR_TOOL}" xf "${build}/java/marvesta-opt-algo-java.jar" native
    WORKING_DIRECTORY "${staging}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not unpack the native folder of ${build}/java/marvesta-opt-algo-java.jar")
  endif()
endforeach()

file(GLOB platforms RELATIVE "${staging}/native" "${staging}/native/*")
list(LENGTH platforms count)
list(LENGTH SCAN_PLATFORM_PRESETS expected)
if(NOT count EQUAL expected)
  message(FATAL_ERROR "${expected} platform presets gave ${count} platform folders: ${platforms}")
endif()
file(COPY_FILE "${CLASSES_JAR}" "${OUTPUT}")
execute_process(COMMAND "${JAR_TOOL}" uf "${OUTPUT}" -C "${staging}" native RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not add the native libraries to ${OUTPUT}")
endif()
file(REMOVE_RECURSE "${staging}")
message(STATUS "${OUTPUT} carries ${platforms}")

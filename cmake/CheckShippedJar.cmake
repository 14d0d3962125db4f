# Runs a JVM from an empty folder with only the shipped jar on its class path, under every JDK
# given: the bundled library must load, leave no file behind, and draw no native-access warning.
# -D JARS_JAVA="java;…" -D JAR=… -D CLASSES_JAR=… -D CHECK_SOURCE=… -D WORK_DIR=… -D PLATFORM=…
# [-D BUNDLED="platform;…": every platform the jar must carry] [-D LOADER_CHECKS=OFF]
file(REMOVE_RECURSE "${WORK_DIR}")

function(run_check java name)
  set(dir "${WORK_DIR}/${name}")
  file(MAKE_DIRECTORY "${dir}/cwd" "${dir}/tmp")
  execute_process(COMMAND "${java}" -XX:-UsePerfData --enable-native-access=ALL-UNNAMED "-Djava.io.tmpdir=${dir}/tmp" ${ARGN}
    WORKING_DIRECTORY "${dir}/cwd"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  set(check_out "${out}" PARENT_SCOPE)
  set(check_err "${err}" PARENT_SCOPE)
  set(check_status "${status}" PARENT_SCOPE)
  file(GLOB left_behind "${dir}/tmp/*" "${dir}/extract/*")
  set(check_left "${left_behind}" PARENT_SCOPE)
endfunction()

function(expect_success name)
  if(NOT check_status EQUAL 0 OR NOT check_out MATCHES "analysed: peak at 12[0-9]")
    message(FATAL_ERROR "${name}: status ${check_status}\n${check_out}\n${check_err}")
  endif()
  if(check_left)
    message(FATAL_ERROR "${name}: the loader left files behind: ${check_left}")
  endif()
  if(check_err MATCHES "WARNING")
    message(FATAL_ERROR "${name}: the JVM warned:\n${check_err}")
  endif()
  message(STATUS "${name}: ${check_out}")
endfunction()

foreach(java IN LISTS JARS_JAVA)
  cmake_path(GET java PARENT_PATH bin)
  cmake_path(GET bin PARENT_PATH jdk)
  cmake_path(GET jdk FILENAME jdk)
  run_check("${java}" "${jdk}-jar" -cp "${JAR}" "${CHECK_SOURCE}")
  expect_success("${jdk}: jar only")
endforeach()

# The loader's own logic, under the first JDK (cross builds leave it to this machine's JDKs).
list(GET JARS_JAVA 0 java)
if(DEFINED LOADER_CHECKS AND NOT LOADER_CHECKS)
  return()
endif()
file(MAKE_DIRECTORY "${WORK_DIR}/extract-dir/extract")
run_check("${java}" extract-dir "-Dcom.velmora.olvo.nativeExtractDir=${WORK_DIR}/extract-dir/extract" -cp "${JAR}" "${CHECK_SOURCE}")
expect_success("extraction folder named by property")

# Without a bundled library the error names the platform and what the jar holds.
run_check("${java}" no-native -cp "${CLASSES_JAR}" "${CHECK_SOURCE}")
if(check_status EQUAL 0 OR NOT check_err MATCHES "UnsatisfiedLinkError: no marvesta-opt-algo-java-lib for platform ${PLATFORM}"
   OR NOT check_err MATCHES "bundled platforms: unknown|bundled platforms: none")
  message(FATAL_ERROR "missing platform: status ${check_status}\n${check_err}")
endif()

# A library file named by property that does not exist: the message gives the path tried.
run_check("${java}" bad-file "-Dcom.velmora.olvo.nativeLibrary=${WORK_DIR}/missing.so" -cp "${JAR}" "${CHECK_SOURCE}")
if(check_status EQUAL 0 OR NOT check_err MATCHES "missing.so \\(from com.velmora.olvo.nativeLibrary\\)")
  message(FATAL_ERROR "bad library file: status ${check_status}\n${check_err}")
endif()
run_check("${java}" bad-batch-file "-Dcom.velmora.olvo.batchNativeLibrary=${WORK_DIR}/missing-batch.so" -cp "${JAR}"
  "${CHECK_SOURCE}")
if(check_status EQUAL 0 OR NOT check_err MATCHES "missing-batch.so \\(from com.velmora.olvo.batchNativeLibrary\\)")
  message(FATAL_ERROR "bad ScanBatch library file: status ${check_status}\n${check_err}")
endif()
message(STATUS "failed loads explain themselves")

# A JVM of a platform the jar lacks (os.arch set to one none carries) is told which it carries.
if(DEFINED BUNDLED)
  run_check("${java}" other-platform -Dos.arch=sparcv9 -cp "${JAR}" "${CHECK_SOURCE}")
  foreach(platform IN LISTS BUNDLED)
    if(check_status EQUAL 0 OR NOT check_err MATCHES "UnsatisfiedLinkError" OR NOT check_err MATCHES "for platform linux-sparcv9"
       OR NOT check_err MATCHES "${platform}")
      message(FATAL_ERROR "platform missing from the jar: expected ${platform} among the bundled ones:\n${check_err}")
    endif()
  endforeach()
  message(STATUS "the jar carries ${BUNDLED}")
endif()

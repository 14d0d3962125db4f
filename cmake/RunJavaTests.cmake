# Runs JUnit tests with -Xcheck:jni under each JVM in JAVA and fails on any JNI or native-access
# warning that the JVM prints.
# -D JAVA="java;…" -D CLASS_PATH=… -D LIBRARY_PATH=… -D JUNIT_CONSOLE=… [-D SELECT=--select-class=…]
foreach(required JAVA CLASS_PATH LIBRARY_PATH JUNIT_CONSOLE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "RunJavaTests.cmake needs -D ${required}=…")
  endif()
endforeach()
if(NOT DEFINED SELECT)
  set(SELECT --scan-class-path)
endif()

foreach(java IN LISTS JAVA)
  message(STATUS "JUnit under ${java}")
  execute_process(
    COMMAND "${java}" -Xcheck:jni --enable-native-access=ALL-UNNAMED "-Djava.library.path=${LIBRARY_PATH}"
            -jar "${JUNIT_CONSOLE}" --disable-banner --disable-ansi-colors --details=tree --fail-if-no-tests
            --class-path "${CLASS_PATH}" ${SELECT}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE status)
  message("${output}")

  if(NOT status EQUAL 0)
    message(FATAL_ERROR "JUnit run under ${java} failed with status ${status}")
  endif()
  string(REGEX MATCH "WARNING in native method[^\n]*|WARNING: JNI[^\n]*|FATAL ERROR in native method[^\n]*|WARNING: A restricted method[^\n]*"
         jvm_warning "${output}")
  if(jvm_warning)
    message(FATAL_ERROR "${java} reported: ${jvm_warning}")
  endif()
endforeach()

# Runs JUnit tests with -Xcheck:jni under each JVM in JAVA and fails on any JNI warning and on any
# warning on standard error.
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
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  message("${output}")
  if(errors)
    message("standard error:\n${errors}")
  endif()

  if(NOT status EQUAL 0)
    message(FATAL_ERROR "JUnit run under ${java} failed with status ${status}")
  endif()
  # -Xcheck:jni reports on standard output; the launcher and the VM warn on standard error, where
  # no warning of any kind may appear.
  string(REGEX MATCH "WARNING in native method[^\n]*|WARNING: JNI[^\n]*|FATAL ERROR in native method[^\n]*"
         jni_warning "${output}")
  string(REGEX MATCH "(^|\n)[^\n]*(WARNING|[Ww]arning:)[^\n]*" jvm_warning "${errors}")
  if(jni_warning OR jvm_warning)
    string(STRIP "${jni_warning}${jvm_warning}" warning)
    message(FATAL_ERROR "${java} reported: ${warning}")
  endif()
endforeach()

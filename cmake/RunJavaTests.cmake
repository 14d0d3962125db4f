# Runs JUnit tests in a JVM with -Xcheck:jni and fails on any JNI warning it prints.
# -D JAVA=… -D CLASS_PATH=… -D LIBRARY_PATH=… -D JUNIT_CONSOLE=… [-D SELECT=--select-class=…]
foreach(required JAVA CLASS_PATH LIBRARY_PATH JUNIT_CONSOLE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "RunJavaTests.cmake needs -D ${required}=…")
  endif()
endforeach()
if(NOT DEFINED SELECT)
  set(SELECT --scan-class-path)
endif()

execute_process(
  COMMAND "${JAVA}" -Xcheck:jni "-Djava.library.path=${LIBRARY_PATH}"
          -jar "${JUNIT_CONSOLE}" --disable-banner --disable-ansi-colors --details=tree --fail-if-no-tests
          --class-path "${CLASS_PATH}" ${SELECT}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  RESULT_VARIABLE status)
message("${output}")

if(NOT status EQUAL 0)
  message(FATAL_ERROR "JUnit run failed with status ${status}")
endif()
string(REGEX MATCH "WARNING in native method[^\n]*|WARNING: JNI[^\n]*|FATAL ERROR in native method[^\n]*" jni_warning "${output}")
if(jni_warning)
  message(FATAL_ERROR "-Xcheck:jni reported: ${jni_warning}")
endif()

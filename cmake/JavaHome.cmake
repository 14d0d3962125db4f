# FindJNI misses Debian's JDK unless JAVA_HOME is set: derive it from the javac on PATH.
if(NOT DEFINED ENV{JAVA_HOME} OR NOT EXISTS "$ENV{JAVA_HOME}/include/jni.h")
  find_program(scan_javac javac REQUIRED)
  file(REAL_PATH "${scan_javac}" scan_javac_real)
  cmake_path(GET scan_javac_real PARENT_PATH scan_jdk_bin)
  cmake_path(GET scan_jdk_bin PARENT_PATH scan_jdk_home)
  set(ENV{JAVA_HOME} "${scan_jdk_home}")
  message(STATUS "JAVA_HOME derived from javac: ${scan_jdk_home}")
endif()

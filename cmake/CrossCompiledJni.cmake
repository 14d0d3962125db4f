# JNI headers for a cross build: jni.h of the JDK that runs the build (the same file on every
# platform) with the target's jni_md.h, the JDK's own for Linux, the project's for Windows.
# Sets JNI_FOUND and JNI_INCLUDE_DIRS as FindJNI does.
set(scan_jdk_include "$ENV{JAVA_HOME}/include")
set(JNI_FOUND OFF)
if(NOT EXISTS "${scan_jdk_include}/jni.h")
  message(STATUS "no jni.h in ${scan_jdk_include}")
elseif(WIN32)
  set(JNI_INCLUDE_DIRS "${scan_jdk_include}" "${PROJECT_SOURCE_DIR}/lib-algo/jni/win32")
  set(JNI_FOUND ON)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(JNI_INCLUDE_DIRS "${scan_jdk_include}" "${scan_jdk_include}/linux")
  set(JNI_FOUND ON)
else()
  message(FATAL_ERROR "no jni_md.h known for cross builds to ${CMAKE_SYSTEM_NAME}")
endif()

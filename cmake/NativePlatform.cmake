# Where a platform's JNI library goes in the jar, from the loader's own rule (NativePlatform.java,
# run by the JDK as a source file), so that the build and the loader never disagree:
#   scan_native_platform(<folder-var> <file-var> SYSTEM <CMake system name> PROCESSOR <CMake processor>
#                        LIBRARY <library name>)
# sets <folder-var> to e.g. linux-x86_64 and <file-var> to e.g. libmarvesta-opt-algo-java-lib.so.
set(scan_native_platform_source "${CMAKE_CURRENT_LIST_DIR}/../java/src/com/velmora/olvo/utils/NativePlatform.java")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${scan_native_platform_source}")

function(scan_native_platform folder_var file_var)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SYSTEM;PROCESSOR;LIBRARY" "")
  if(NOT arg_SYSTEM OR NOT arg_PROCESSOR OR NOT arg_LIBRARY)
    message(FATAL_ERROR "scan_native_platform needs SYSTEM, PROCESSOR and LIBRARY")
  endif()
  # The rule names 32-bit ARM armhf: a soft-float (armel) build would sit there and fail to link
  # into the hard-float JVMs that load it.
  if(arg_PROCESSOR MATCHES "^arm" AND NOT arg_PROCESSOR MATCHES "^arm64")
    include(CheckCXXSourceCompiles)
    check_cxx_source_compiles("#ifndef __ARM_PCS_VFP\n#error soft-float\n#endif\nint main() { return 0; }"
      SCAN_ARM_HARD_FLOAT)
    if(NOT SCAN_ARM_HARD_FLOAT)
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} builds for soft-float ARM (armel): only hard-float 32-bit ARM "
                          "(armhf, such as arm-linux-gnueabihf) is a platform of the jar")
    endif()
  endif()
  execute_process(
    COMMAND "${Java_JAVA_EXECUTABLE}" "${scan_native_platform_source}" "${arg_SYSTEM}" "${arg_PROCESSOR}"
            "${arg_LIBRARY}"
    OUTPUT_VARIABLE answer ERROR_VARIABLE error RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT answer MATCHES "^([^ ]+) ([^ ]+)$")
    message(FATAL_ERROR "NativePlatform.java could not name the platform ${arg_SYSTEM}/${arg_PROCESSOR} "
                        "(status ${status}): ${answer}${error}")
  endif()
  set(${folder_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${file_var} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

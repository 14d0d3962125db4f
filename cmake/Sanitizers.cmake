# The sanitizer variants: SCAN_SANITIZE (ASan + UBSan) and SCAN_TSAN, each checked against the
# compiler before it is used.
include(CheckCXXSourceCompiles)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(scan_sanitizer_package libclang-rt-14-dev)
else()
  set(scan_sanitizer_package libgcc-12-dev)
endif()

# scan_check_sanitizer(OPTION FLAGS...): records the sanitizer runtime as missing for OPTION
# unless a program compiles and links with FLAGS.
function(scan_check_sanitizer option)
  set(CMAKE_REQUIRED_FLAGS "${ARGN}")
  set(CMAKE_REQUIRED_LINK_OPTIONS ${ARGN})
  list(JOIN CMAKE_REQUIRED_FLAGS " " CMAKE_REQUIRED_FLAGS)
  check_cxx_source_compiles("int main() { return 0; }" SCAN_${option}_LINKS)
  if(NOT SCAN_${option}_LINKS)
    scan_dependency_missing(${option} ${scan_sanitizer_package})
  endif()
endfunction()

if(SCAN_SANITIZE)
  set(scan_sanitizer_flags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
  scan_check_sanitizer(SCAN_SANITIZE ${scan_sanitizer_flags})
  add_compile_options(${scan_sanitizer_flags})
  add_link_options(${scan_sanitizer_flags})
endif()

if(SCAN_TSAN)
  if(SCAN_SANITIZE OR SCAN_JAVA)
    message(FATAL_ERROR "SCAN_TSAN excludes SCAN_SANITIZE and SCAN_JAVA (a JVM cannot load a TSan library)")
  endif()
  scan_check_sanitizer(SCAN_TSAN -fsanitize=thread)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# A JVM can load a JNI library built with ASan only when the ASan runtime is the first library of
# its process, so the Java tests of such a build preload it, and libstdc++ with it (java does not
# link it, and ASan finds the C++ runtime functions it wraps, such as __cxa_throw, only at
# start-up). The JVM raises some signals on purpose and handles them itself, so ASan must leave
# them alone:
#   handle_segv=0      SIGSEGV: implicit null checks, safepoint polls, stack banging
#                      (with ASan's handler in charge the first null check ends the JVM)
#   handle_sigbus=0    SIGBUS: faults on memory-mapped files, turned into Java errors
#   handle_sigfpe=0    SIGFPE: integer division by zero, turned into ArithmeticException
#   allow_user_segv_handler=1  the JVM may install its own handlers over ASan's
#   use_sigaltstack=0  the JVM sets up its threads' signal stacks itself
#   detect_leaks=0     LeakSanitizer cannot stop the JVM's threads and fails at exit;
#                      native leaks are checked on the C++ tests and by the soak test
# A real report (out-of-bounds access, use after free, undefined behaviour) still ends the JVM at
# once with exit code 1 and the report on stderr.
set(SCAN_JVM_TEST_ENVIRONMENT "")
if(SCAN_SANITIZE AND SCAN_JAVA)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "SCAN_SANITIZE with SCAN_JAVA needs GCC (its ASan runtime is preloaded into the JVMs); "
                        "configure with -DSCAN_JAVA=OFF for other compilers")
  endif()
  foreach(runtime libasan.so libstdc++.so.6)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${runtime}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "SCAN_SANITIZE with SCAN_JAVA: ${CMAKE_CXX_COMPILER} does not know where ${runtime} is")
    endif()
    list(APPEND scan_preload "${path}")
  endforeach()
  list(JOIN scan_preload ":" scan_preload)
  set(SCAN_JVM_TEST_ENVIRONMENT
    "LD_PRELOAD=${scan_preload}"
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_handler=1:use_sigaltstack=0:detect_leaks=0"
    "UBSAN_OPTIONS=print_stacktrace=1")
endif()

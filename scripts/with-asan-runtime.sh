#!/usr/bin/env bash
# Runs a command (typically ctest) so that every JVM it starts can load a JNI
# library built with SCAN_SANITIZE=ON by GCC:
#   scripts/with-asan-runtime.sh ctest --test-dir build/asan-jni -R '^java-'
# The ASan runtime has to be the first library of a process, so it is preloaded;
# libstdc++ is preloaded with it because java itself does not link it, and ASan
# finds the C++ runtime functions it wraps (__cxa_throw) only at start-up.
set -euo pipefail
asan=$(g++ -print-file-name=libasan.so)
cxx=$(g++ -print-file-name=libstdc++.so.6)
for library in "$asan" "$cxx"; do
  [ -e "$library" ] || { echo "with-asan-runtime.sh: $library not found" >&2; exit 2; }
done

# The JVM raises some signals on purpose and handles them itself, so ASan must
# leave them alone:
#   handle_segv=0      SIGSEGV: implicit null checks, safepoint polls, stack banging
#                      (with ASan's handler in charge the first null check ends the JVM)
#   handle_sigbus=0    SIGBUS: faults on memory-mapped files, turned into Java errors
#   handle_sigfpe=0    SIGFPE: integer division by zero, turned into ArithmeticException
#   allow_user_segv_handler=1  the JVM may install its own handlers over ASan's
#   use_sigaltstack=0  the JVM sets up its threads' signal stacks itself (no failure
#                      was seen with ASan's, this only keeps the two from meeting)
#   detect_leaks=0     LeakSanitizer cannot stop the JVM's threads and fails at exit;
#                      native leaks are checked on the C++ tests and by the soak test
# A real report (out-of-bounds access, use after free, undefined behaviour)
# still ends the JVM at once with exit code 1 and the report on stderr.
export ASAN_OPTIONS="handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_handler=1:use_sigaltstack=0:detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LD_PRELOAD="$asan:$cxx${LD_PRELOAD:+:$LD_PRELOAD}"
exec "$@"

# One bounded fuzzer run from the committed seeds plus what earlier runs in this
# build found. Any crash, leak, sanitizer report, broken invariant or slow input
# fails it; the input is left in WORK as crash-*/leak-*/timeout-*.
# -D FUZZER=… -D SEEDS=… -D WORK=… -D MAX_LEN=…; SCAN_FUZZ_SECONDS (default 8).
foreach(required FUZZER SEEDS WORK MAX_LEN)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "RunFuzzer.cmake needs -D ${required}=…")
  endif()
endforeach()
set(seconds 8)
if(DEFINED ENV{SCAN_FUZZ_SECONDS})
  set(seconds "$ENV{SCAN_FUZZ_SECONDS}")
endif()

file(MAKE_DIRECTORY "${WORK}/corpus")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1")
# -seed fixes the mutation sequence; -timeout catches an input that hangs a call;
# -rss_limit_mb catches runaway allocation (the fuzzers skip legitimately huge requests).
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${seconds} -seed=1 -timeout=10 -rss_limit_mb=2048 -max_len=${MAX_LEN}
          -print_final_stats=1 -artifact_prefix=${WORK}/ "${WORK}/corpus" "${SEEDS}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fuzzer failed (${status}); reproduce with: ${FUZZER} ${WORK}/<crash file>")
endif()

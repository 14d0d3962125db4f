#!/usr/bin/env bash
# Builds everything and runs every test: the release build with the Java tests,
# then the C++ unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

# Linux aarch64 under qemu and Windows x86-64 under Wine: their tests, the same bits as here,
# and the jar of all three libraries.
SCAN_JOBS="$jobs" scripts/test-platforms.sh

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSCAN_SANITIZE=ON -DSCAN_JAVA=OFF
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# ---- Reliability -------------------------------------------------------------
# Every run below is bounded (a few minutes in all on two cores); the release
# tests above already ran the crash probes, the 16-thread stress test and the
# soak. Longer runs: SCAN_FUZZ_SECONDS, SCAN_STRESS_SECONDS, SCAN_SOAK_SECONDS
# (fuzz/README-section.md).

# The fuzzers (clang, ASan + UBSan), SCAN_FUZZ_SECONDS each (default 8), side by side.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSCAN_SANITIZE=ON -DSCAN_FUZZ=ON -DSCAN_JAVA=OFF -DSCAN_BENCH=OFF
cmake --build build/fuzz -j "$jobs" --target fuzzers
ctest --test-dir build/fuzz -L fuzz --output-on-failure -j 3

# The JNI library under ASan + UBSan inside real JVMs: the Java tests, the crash
# probes and the stress test (resident-memory figures mean nothing under ASan).
cmake -S . -B build/asan-jni -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSCAN_SANITIZE=ON -DSCAN_JAVA=ON -DSCAN_BENCH=OFF
cmake --build build/asan-jni -j "$jobs" \
  --target marvesta-opt-algo-java-lib scan-java-tests scan-java-broken-contract scan-java-probes
scripts/with-asan-runtime.sh ctest --test-dir build/asan-jni --output-on-failure -j "$jobs" \
  -R '^java-(tests|broken-contract-tests|crash-probes|stress)$'

# ThreadSanitizer: analyses and reads of the published context from several
# threads, and the hand-over of the context of a thread that ends.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCAN_TSAN=ON -DSCAN_JAVA=OFF -DSCAN_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target concurrency_tsan_test analysis_test
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/concurrency_tsan_test
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/analysis_test --gtest_filter='ProcessScanThreads.*'

# Leaks and reads of uninitialised memory: the C++ unit tests of an optimised
# build under valgrind, their heavy loops reduced as in the sanitizer builds
# (the sanitize run above has LeakSanitizer on as well).
cmake -S . -B build/valgrind -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCAN_JAVA=OFF -DSCAN_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-DSCAN_REDUCED_TEST_LOAD
cmake --build build/valgrind -j "$jobs"
# --fair-sched: valgrind runs one thread at a time, and without it a thread that
# keeps reading the published context can starve the analysing threads for minutes.
find build/valgrind/tests -maxdepth 1 -type f -name '*_test' -print0 | xargs -0 -n 1 -P "$jobs" \
  sh -c 'valgrind --quiet --fair-sched=yes --leak-check=full --error-exitcode=1 "$0" --gtest_brief=1'

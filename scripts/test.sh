#!/usr/bin/env bash
# Builds everything and runs every test: one CMake workflow preset per variant (CMakePresets.json),
# so `cmake --workflow --preset NAME` reproduces any of them alone.
#   release   the release build: C++ and Java tests, the tool, consumer and packaging checks
#   linux-aarch64, windows-x86_64  cross builds, their tests under qemu and under Wine
#   sanitize  the C++ unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   scalar    the C++ unit and differential tests with the vector paths compiled out (SCAN_SIMD=OFF)
#   fuzz      the fuzzers (clang, ASan + UBSan), SCAN_FUZZ_SECONDS each (default 8), side by side
#   asan-jni  the JNI library under ASan + UBSan in real JVMs: Java tests, crash probes, stress test
#   tsan      ThreadSanitizer: analyses and reads of the published context from several threads
#   valgrind  leaks and reads of uninitialised memory in the C++ unit tests of an optimised build
# Every run is bounded (a few minutes in all on two cores). Longer runs: SCAN_FUZZ_SECONDS,
# SCAN_STRESS_SECONDS and SCAN_SOAK_SECONDS (docs/reliability.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# The test presets leave the number of parallel tests to this variable.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
for preset in release linux-aarch64 windows-x86_64 sanitize scalar fuzz asan-jni tsan valgrind; do
  echo "==== $preset" >&2
  cmake --workflow --preset "$preset"
done

# The jar of all three libraries, from an empty folder under every JDK here and the arm64 JDK.
echo "==== multi-platform jar" >&2
scripts/test-multi-platform-jar.sh

# The Python package in venvs, against the JNI library and the reference transcription of the
# release build.
echo "==== python" >&2
scripts/test-python.sh build/release

# Two clean clones of this commit in other folders: the same library, jars and wheel, byte for byte.
echo "==== reproducible artifacts" >&2
scripts/test-reproducible.sh

#!/usr/bin/env bash
# Builds everything and runs every test, stage by stage; each stage can be run alone with the
# command the table at the end names for it.
#   release   the release build: C++ and Java tests, the tool, consumer and packaging checks
#   every other platform preset of cmake/Platforms.cmake: a cross build, its tests under qemu
#             (linux-*) or Wine (windows-*)
#   sanitize  the C++ unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   scalar    the C++ unit and differential tests with the vector paths compiled out (SCAN_SIMD=OFF)
#   fuzz      the fuzzers (clang, ASan + UBSan), SCAN_FUZZ_SECONDS each (default 8), side by side
#   asan-jni  the JNI library under ASan + UBSan in real JVMs: Java tests, crash probes, stress test
#   tsan      ThreadSanitizer: analyses and reads of the published context from several threads
#   valgrind  leaks and reads of uninitialised memory in the C++ unit tests of an optimised build
#   multi-platform jar  the jar of every platform from an empty folder, under every JDK here and
#             each emulated one
#   python    the Python package in venvs, against the release build
#   reproducible  two clean clones of this commit in other folders: the same library, jars and
#             wheel, byte for byte
# Every run is bounded. Longer runs: SCAN_FUZZ_SECONDS, SCAN_STRESS_SECONDS and SCAN_SOAK_SECONDS
# (docs/reliability.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# The test presets leave the number of parallel tests to this variable.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

stages=() commands=()
stage() {
  stages+=("$1")
  shift
  commands+=("$*")
}
platforms=$(cmake -P cmake/Platforms.cmake)
stage release cmake --workflow --preset release
for preset in $platforms; do
  [ "$preset" = release ] || stage "$preset" cmake --workflow --preset "$preset"
done
for preset in sanitize scalar fuzz asan-jni tsan valgrind; do
  stage "$preset" cmake --workflow --preset "$preset"
done
stage "multi-platform jar" scripts/test-multi-platform-jar.sh
stage python scripts/test-python.sh build/release
stage reproducible scripts/test-reproducible.sh

times=() results=()
# Whether a JDK of 21 or later ran the Java tests beside the build's (java/CMakeLists.txt finds it).
newest_jdk() {
  local cache=build/release/CMakeCache.txt version
  [ -f "$cache" ] || { echo "not known: build/release is not configured"; return; }
  version=$(sed -n 's/^SCAN_NEWEST_JAVA_VERSION:[A-Z]*=//p' "$cache")
  if [ -n "$version" ]; then
    echo "JDK $version: the Java and tool tests ran under it too"
  else
    echo "NONE FOUND: the Java tests ran under the build's JDK alone"
  fi
}
report() {
  printf '\n%-20s %8s  %s\n' stage seconds result >&2
  for i in "${!results[@]}"; do
    printf '%-20s %8s  %s\n' "${stages[$i]}" "${times[$i]}" "${results[$i]}" >&2
  done
  printf '%-20s %8s  %s\n' "JDK 21 or later" - "$(newest_jdk)" >&2
}
for i in "${!stages[@]}"; do
  echo "==== ${stages[$i]}" >&2
  start=$SECONDS
  status=0
  ${commands[$i]} || status=$?
  times+=($((SECONDS - start)))
  if [ "$status" -ne 0 ]; then
    results+=("FAILED (status $status)")
    report
    echo "stage '${stages[$i]}' failed; run it alone with: ${commands[$i]}" >&2
    echo "stages: $i passed, 1 failed" >&2
    exit 1
  fi
  results+=(passed)
done
report
echo "all ${#stages[@]} stages passed in $SECONDS s" >&2
echo "stages: ${#stages[@]} passed, 0 failed" >&2

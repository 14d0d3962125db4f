#!/usr/bin/env bash
# The other platforms, cross-built here and run under emulation: Linux aarch64 under qemu-aarch64
# and Windows x86-64 under Wine. Their C++ unit and differential tests, the export checks, the
# Java tests on the arm64 JDK, the hex dump that must equal this machine's, and the jar of all
# three libraries from an empty folder under this machine's JDKs and the arm64 JDK.
# Needs build/release configured as scripts/test.sh does; SCAN_JOBS sets the parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${SCAN_JOBS:-$(nproc)}

cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

jar=$(SCAN_JOBS=$jobs scripts/build-jar.sh | tail -n 1)
# The reference of the hex dumps.
cmake --build build/release -j "$jobs" --target result_hex_dump
for preset in linux-aarch64 windows-x86_64; do
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

javas="$(cache_value build/release SCAN_TEST_JAVAS);$(cache_value build/linux-aarch64 SCAN_EMULATED_JAVA)"
cmake -D "JARS_JAVA=$javas" -D "JAR=$jar" -D "CLASSES_JAR=$PWD/build/release/java/marvesta-opt-algo-java-classes.jar" \
  -D "CHECK_SOURCE=$PWD/java/dist-check/JarOnlyCheck.java" -D "WORK_DIR=$PWD/build/multi-platform/check" \
  -D "PLATFORM=$(cache_value build/release SCAN_NATIVE_PLATFORM)" -D "BUNDLED=linux-aarch64;linux-x86_64;windows-x86_64" \
  -P cmake/CheckShippedJar.cmake

#!/usr/bin/env bash
# The jar of all three libraries (scripts/build-jar.sh) alone on the class path of a JVM started in
# an empty folder: under every JDK of this machine and under the arm64 JDK in qemu it must load the
# library and analyse a scan; a JVM of a platform it lacks must be told the three it carries.
set -euo pipefail
cd "$(dirname "$0")/.."

jar=$(scripts/build-jar.sh | tail -n 1)

cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "build/$1/CMakeCache.txt"
}
bundled="$(cache_value release SCAN_NATIVE_PLATFORM);$(cache_value linux-aarch64 SCAN_NATIVE_PLATFORM)"
bundled="$bundled;$(cache_value windows-x86_64 SCAN_NATIVE_PLATFORM)"
javas="$(cache_value release SCAN_TEST_JAVAS);$(cache_value linux-aarch64 SCAN_EMULATED_JAVA)"

cmake -D "JARS_JAVA=$javas" -D "JAR=$jar" -D "CLASSES_JAR=$PWD/build/release/java/marvesta-opt-algo-java-classes.jar" \
  -D "CHECK_SOURCE=$PWD/java/dist-check/JarOnlyCheck.java" -D "WORK_DIR=$PWD/build/multi-platform/check" \
  -D "PLATFORM=$(cache_value release SCAN_NATIVE_PLATFORM)" -D "BUNDLED=$bundled" \
  -P cmake/CheckShippedJar.cmake

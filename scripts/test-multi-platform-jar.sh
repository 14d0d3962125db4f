#!/usr/bin/env bash
# The jar of every platform (scripts/build-jar.sh) alone on the class path of a JVM started in an
# empty folder: under every JDK of this machine and under each emulated JDK of a platform preset
# (cmake/Platforms.cmake) that has one, it must load the library and analyse a scan; a JVM of a
# platform it lacks must be told the platforms it carries.
set -euo pipefail
cd "$(dirname "$0")/.."

jar=$(scripts/build-jar.sh | tail -n 1)

cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "build/$1/CMakeCache.txt"
}
platforms=$(cmake -P cmake/Platforms.cmake)
bundled="" javas=$(cache_value release SCAN_TEST_JAVAS)
for preset in $platforms; do
  bundled="$bundled${bundled:+;}$(cache_value "$preset" SCAN_NATIVE_PLATFORM)"
  emulated=$(cache_value "$preset" SCAN_EMULATED_JAVA)
  [ -z "$emulated" ] || javas="$javas;$emulated"
done

cmake -D "JARS_JAVA=$javas" -D "JAR=$jar" -D "CLASSES_JAR=$PWD/build/release/java/marvesta-opt-algo-java-classes.jar" \
  -D "CHECK_SOURCE=$PWD/java/dist-check/JarOnlyCheck.java" -D "WORK_DIR=$PWD/build/multi-platform-check" \
  -D "PLATFORM=$(cache_value release SCAN_NATIVE_PLATFORM)" -D "BUNDLED=$bundled" \
  -P cmake/CheckShippedJar.cmake

#!/usr/bin/env bash
# Builds a copy of the tree as a user with only a compiler, CMake, Ninja and a JDK would: in a
# mount namespace, empty folders hide the Java libraries and the GoogleTest and Google Benchmark
# headers and CMake packages. Then
#   - the library build makes the JNI library and the jar, whose bundled library loads in a JVM
#     started from an empty folder;
#   - the default configure fails at configure time, naming the missing packages and the options;
#   - a project that includes the tree with add_subdirectory builds and runs.
# usage: without-test-dependencies.sh SOURCE_DIR WORK_DIR GENERATOR CXX MULTIARCH
# Needs root for the mount namespace: exits 77 (skipped) without it.
set -euo pipefail
source=$1 work=$2 generator=$3 cxx=$4 multiarch=$5

if [ -z "${SCAN_HIDDEN_DEPENDENCIES:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "skipped: needs root for unshare -m"
    exit 77
  fi
  exec env SCAN_HIDDEN_DEPENDENCIES=1 unshare -m --propagation private "$0" "$@"
fi

rm -rf "$work"
mkdir -p "$work/empty" "$work/tree" "$work/cwd"
for hidden in /usr/share/java /usr/include/gtest /usr/include/gmock /usr/include/benchmark \
              "/usr/lib/$multiarch/cmake/GTest" "/usr/lib/$multiarch/cmake/benchmark"; do
  if [ -e "$hidden" ]; then mount --bind "$work/empty" "$hidden"; fi
done
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/tree" -xf -

fail() { echo "FAILED: $*" >&2; exit 1; }

echo "== the library build"
cmake -S "$work/tree" -B "$work/library" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DSCAN_TESTS=OFF -DSCAN_TOOL=OFF -DSCAN_BENCH=OFF >"$work/library.log" 2>&1 \
  || { cat "$work/library.log"; fail "the library build did not configure"; }
cmake --build "$work/library" >>"$work/library.log" 2>&1 || { cat "$work/library.log"; fail "the library build failed"; }
jar=$work/library/java/marvesta-opt-algo-java.jar
[ -f "$jar" ] || fail "no jar at $jar"
[ -f "$work/library/lib-algo/libscan-algo.a" ] || fail "no static library"
output=$(cd "$work/cwd" && java -cp "$jar" "$work/tree/java/dist-check/JarOnlyCheck.java" 2>&1) \
  || fail "the jar's library did not load: $output"
case $output in *"analysed: peak at"*) echo "$output" ;; *) fail "unexpected output: $output" ;; esac

echo "== the default configure"
if cmake -S "$work/tree" -B "$work/default" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" >"$work/default.log" 2>&1; then
  fail "the default configure succeeded without the test dependencies"
fi
for expected in junit5 libgtest-dev libbenchmark-dev libpicocli-java -DSCAN_TESTS=OFF -DSCAN_TOOL=OFF -DSCAN_BENCH=OFF; do
  grep -q -e "$expected" "$work/default.log" || { cat "$work/default.log"; fail "the configure error does not name $expected"; }
done
if grep -q NOTFOUND "$work/default/build.ninja" 2>/dev/null; then fail "a NOTFOUND reached build.ninja"; fi
sed -n '/Missing dependencies/,/turn those parts off/p' "$work/default.log"

echo "== a project that includes the tree"
cmake -S "$source/tests/consumers/add-subdirectory" -B "$work/subdirectory" -G "$generator" \
  -DCMAKE_CXX_COMPILER="$cxx" -DSCAN_SOURCE_DIR="$work/tree" >"$work/subdirectory.log" 2>&1 \
  && cmake --build "$work/subdirectory" >>"$work/subdirectory.log" 2>&1 \
  || { cat "$work/subdirectory.log"; fail "the add_subdirectory consumer did not build"; }
"$work/subdirectory/consumer" || fail "the add_subdirectory consumer failed"

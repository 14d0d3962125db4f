#!/usr/bin/env bash
# Builds the jar of each platform with its preset (release: this machine, Linux x86-64;
# linux-aarch64 and windows-x86_64: cross builds) and one jar that carries the three libraries,
# each under native/<os>-<arch>/ as its own build placed it. Prints the jar's path on its last line.
# SCAN_JOBS sets the number of parallel compile jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${SCAN_JOBS:-4}
presets=(release linux-aarch64 windows-x86_64)

for preset in "${presets[@]}"; do
  cmake --preset "$preset" >&2
  cmake --build --preset "$preset" -j "$jobs" --target scan-java-jar >&2
done

jar_tool=$(sed -n 's/^Java_JAR_EXECUTABLE:[A-Z]*=//p' build/release/CMakeCache.txt)
out="$PWD/build/multi-platform"
rm -rf "$out"
mkdir -p "$out/staging"
for preset in "${presets[@]}"; do
  (cd "$out/staging" && "$jar_tool" xf "$OLDPWD/build/$preset/java/marvesta-opt-algo-java.jar" native)
done
jar="$out/marvesta-opt-algo-java.jar"
cp build/release/java/marvesta-opt-algo-java-classes.jar "$jar"
"$jar_tool" uf "$jar" -C "$out/staging" native
rm -rf "$out/staging"
echo "$jar"

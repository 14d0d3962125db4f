#!/usr/bin/env bash
# Builds the JNI library for this machine (Linux x86-64, in build/release), for Linux aarch64 and
# for Windows x86-64 (cross builds, presets linux-aarch64 and windows-x86_64), and one jar that
# carries all three under native/<os>-<arch>/. Prints the jar's path on its last line.
# SCAN_JOBS sets the number of parallel compile jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${SCAN_JOBS:-4}

# A value from a build folder's CMake cache.
cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

host=build/release
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$host" -j "$jobs" --target scan-java marvesta-opt-algo-java-lib >&2
builds=("$host")
for preset in linux-aarch64 windows-x86_64; do
  cmake --preset "$preset" >&2
  cmake --build --preset "$preset" -j "$jobs" --target marvesta-opt-algo-java-lib >&2
  builds+=("build/$preset")
done

out=build/multi-platform
rm -rf "$out"
mkdir -p "$out/staging"
for build in "${builds[@]}"; do
  # Each build names its folder as the loader names the platform.
  platform=$(cache_value "$build" SCAN_NATIVE_PLATFORM)
  # … and the file as System.mapLibraryName does.
  case $platform in
    windows-*) file=marvesta-opt-algo-java-lib.dll ;;
    *) file=libmarvesta-opt-algo-java-lib.so ;;
  esac
  mkdir -p "$out/staging/native/$platform"
  cp "$build/native/$file" "$out/staging/native/$platform/"
done

jar="$out/marvesta-opt-algo-java.jar"
cp "$host/java/marvesta-opt-algo-java-classes.jar" "$jar"
"$(cache_value "$host" Java_JAR_EXECUTABLE)" uf "$jar" -C "$out/staging" native
rm -rf "$out/staging"
echo "$(pwd)/$jar"

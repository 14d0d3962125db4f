#!/usr/bin/env bash
# Builds the jar of every platform preset of cmake/Platforms.cmake (release: this machine, Linux
# x86-64; the others cross builds, each in build/<preset>) and one jar that carries all their
# libraries, each under native/<os>-<arch>/ as its own build placed it: the release build's target
# scan-multi-platform-jar. Prints the jar's path on its last line.
# SCAN_JOBS sets the number of parallel compile jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL=${SCAN_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-4}}

cmake --preset release >&2
cmake --build --preset release --target scan-multi-platform-jar >&2
sed -n 's/^SCAN_MULTI_PLATFORM_JAR:INTERNAL=//p' build/release/CMakeCache.txt

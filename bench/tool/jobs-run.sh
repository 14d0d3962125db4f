#!/usr/bin/env bash
# Builds the tool (the tool preset, in build/bench-tool), then runs bench/tool/jobs_bench.py with
# Debian's python3: the tool at -j 1 and -j 8 on a CSV of 200,000 assay-like scans (--rows) and on
# the same scans as a float32 .npy (written to build/bench-tool-jobs and deleted afterwards).
# Writes bench/tool/jobs-latest-results.md and its table in bench/README.md.
#   bench/tool/jobs-run.sh [--quick]      --quick: 20,000 scans, 1 round, for a smoke run
set -euo pipefail
cd "$(dirname "$0")/../.."
options=(--readme --out bench/tool/jobs-latest-results.md)
[ "${1:-}" = "--quick" ] && options=(--rounds 1 --scans 20000)

scripts/install-deps.sh
cmake --preset tool -B build/bench-tool > /dev/null
cmake --build build/bench-tool -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" > /dev/null
/usr/bin/python3 bench/tool/jobs_bench.py --tool build/bench-tool/bin/scan-analysis --folder build/bench-tool-jobs \
  "${options[@]}"

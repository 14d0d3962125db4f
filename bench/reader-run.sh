#!/usr/bin/env bash
# Builds the Python package into a venv made from Debian's python3 and the C++ reader benchmark
# (build/release), then runs bench/reader_bench.py: the stored-scan reader alone on a CSV of
# 100,000 assay-like scans (written to build/bench-reader and deleted afterwards), and the
# cluster driver on it beside the same scans as .npy. Writes bench/reader-latest-results.md and
# its table in bench/README.md.
#   bench/reader-run.sh [--quick]      --quick: 20,000 rows, 1 round, for a smoke run
set -euo pipefail
cd "$(dirname "$0")/.."
options=(--rounds 3)
[ "${1:-}" = "--quick" ] && options=(--rounds 1 --rows 20000)

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release --target scan-reader-bench
venv=build/bench-reader-venv
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} "$venv/bin/pip" install --quiet --no-index --no-build-isolation ./python
(cd build && "../$venv/bin/python" ../bench/reader_bench.py --folder bench-reader "${options[@]}" \
  --cpp-bench release/bench/scan-reader-bench --out ../bench/reader-latest-results.md --readme)

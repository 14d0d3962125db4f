#!/usr/bin/env bash
# Builds the C++ benchmark (Release) and the Python package (into a venv made
# from Debian's python3), then runs bench/python_bench.py: scananalysis.analyze
# on 100,000 scans with 1, 2, 4 and 8 threads beside processScan's rate in the
# C++ benchmark. Prints the table and writes it to bench/python-latest-results.md
# and, unless --quick, to bench/README.md.
#   bench/python-run.sh [--quick]      --quick: 3 rounds, for a smoke run
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=21
readme=--readme
[ "${1:-}" = "--quick" ] && rounds=3 && readme=

scripts/install-deps.sh
build=build/bench-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCAN_BENCH=ON >/dev/null
cmake --build "$build" -j 4 --target scan-bench
venv=build/bench-python
scripts/python-venv.sh "$venv" >/dev/null
(cd build && "../$venv/bin/python" ../bench/python_bench.py --scan-bench "bench-release/bench/scan-bench" \
  --rounds "$rounds" --out ../bench/python-latest-results.md $readme)

#!/usr/bin/env bash
# Builds the Python package into a venv made from Debian's python3 and runs
# bench/distributed_bench.py: scananalysis.distributed on local clusters of 1, 2
# and 4 worker processes (one thread each) over a generated .npy of 1,000,000
# scans (4.8 GB, written to build/bench-distributed and deleted afterwards;
# fewer scans, with a note, when the disk is short), beside scananalysis.analyze
# in one process. Prints the table and writes it to bench/distributed-latest-results.md
# and, unless --quick, to bench/README.md.
#   bench/distributed-run.sh [--quick]      --quick: 100,000 scans, 1 round, for a smoke run
set -euo pipefail
cd "$(dirname "$0")/.."
options=(--rounds 3 --readme)
[ "${1:-}" = "--quick" ] && options=(--rounds 1 --scans 100000)

scripts/install-deps.sh
venv=build/bench-distributed-venv
scripts/python-venv.sh "$venv" >/dev/null
(cd build && "../$venv/bin/python" ../bench/distributed_bench.py --folder bench-distributed "${options[@]}" \
  --out ../bench/distributed-latest-results.md)

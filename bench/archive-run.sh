#!/usr/bin/env bash
# Builds the Python package into a venv made from Debian's python3 and runs
# bench/archive_bench.py: scananalysis.distributed on a local cluster of 4 worker
# processes (one thread each) over the same 1,000,000 generated scans as a .npy,
# an HDF5 dataset and a Zarr array (3 × 4.8 GB, written to build/bench-archives and
# deleted afterwards; fewer scans, with a note, when the disk is short), and the
# dask-array path on the threaded scheduler with 1 and 8 threads. Prints the table
# and writes it to bench/archive-latest-results.md and bench/README.md.
#   bench/archive-run.sh [--quick]      --quick: 100,000 scans, 1 round, for a smoke run
set -euo pipefail
cd "$(dirname "$0")/.."
options=(--rounds 3 --readme)
[ "${1:-}" = "--quick" ] && options=(--rounds 1 --scans 100000)

scripts/install-deps.sh
venv=build/bench-archives-venv
scripts/python-venv.sh "$venv" >/dev/null
(cd build && "../$venv/bin/python" ../bench/archive_bench.py --folder bench-archives "${options[@]}" \
  --out ../bench/archive-latest-results.md)

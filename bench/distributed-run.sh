#!/usr/bin/env bash
# Builds the Python package into a venv made from Debian's python3 and runs a Dask benchmark on
# 1,000,000 generated scans (fewer, with a note, when the disk is short; the files are written
# under build/ and deleted afterwards). Prints the table and writes it to
# bench/<name>-latest-results.md and, unless --quick, to bench/README.md.
#   bench/distributed-run.sh [--archives] [--quick]
# Without --archives, bench/distributed_bench.py: scananalysis.distributed on local clusters of 1, 2
# and 4 worker processes (one thread each) over a .npy of the scans (4.8 GB), beside
# scananalysis.analyze in one process. With --archives, bench/archive_bench.py: the driver on a
# cluster of 4 such workers over the same scans as a .npy, an HDF5 dataset and a Zarr array
# (3 × 4.8 GB), and the dask-array path on the threaded scheduler with 1 and 8 threads.
# --quick: 100,000 scans, 1 round, for a smoke run.
set -euo pipefail
cd "$(dirname "$0")/.."
name=distributed
options=(--rounds 3 --readme)
for argument in "$@"; do
  case $argument in
    --archives) name=archive ;;
    --quick) options=(--rounds 1 --scans 100000) ;;
    *) echo "usage: bench/distributed-run.sh [--archives] [--quick]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
venv=build/bench-$name-venv
scripts/python-venv.sh "$venv" >/dev/null
(cd build && "../$venv/bin/python" "../bench/${name}_bench.py" --folder "bench-$name" "${options[@]}" \
  --out "../bench/$name-latest-results.md")

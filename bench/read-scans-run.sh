#!/usr/bin/env bash
# Builds the Python package into a venv made from Debian's python3, then runs
# bench/read_scans_bench.py: read_scans with threads=1 and threads=8 on a CSV of 200,000
# assay-like scans and on the same scans as .npy (written to build/bench-read-scans and deleted
# afterwards). Writes bench/read-scans-latest-results.md and its table in bench/README.md.
#   bench/read-scans-run.sh [--quick]      --quick: 20,000 rows, 1 round, for a smoke run
set -euo pipefail
cd "$(dirname "$0")/.."
options=(--readme)
[ "${1:-}" = "--quick" ] && options=(--rounds 1 --rows 20000)

scripts/install-deps.sh
venv=build/bench-read-scans-venv
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} "$venv/bin/pip" install --quiet --no-index --no-build-isolation ./python
(cd build && "../$venv/bin/python" ../bench/read_scans_bench.py --folder bench-read-scans "${options[@]}" \
  --out ../bench/read-scans-latest-results.md)

#!/usr/bin/env bash
# Makes a fresh venv from Debian's python3 (the first python3 on PATH may be an interpreter without
# Debian's packages), with its packages visible, and installs the scananalysis package from
# python/ into it offline. Prints the venv's python.
#   scripts/python-venv.sh VENV
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/python-venv.sh VENV" >&2; exit 2; }
venv=$1
cd "$(dirname "$0")/.."
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} \
  "$venv/bin/pip" install --quiet --no-index --no-build-isolation ./python >&2
echo "$venv/bin/python"

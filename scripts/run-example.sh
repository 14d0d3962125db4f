#!/usr/bin/env bash
# Builds the release tree and runs scan-analysis on the clear-peaks example: prints the table of
# the five windows and draws the plot. With --update-docs the plot is also copied to
# docs/example-plot.png, the image the README shows. SCAN_BUILD_DIR picks another build folder
# (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

update_docs=false
case "${1:-}" in
  "") ;;
  --update-docs) update_docs=true ;;
  *) echo "usage: scripts/run-example.sh [--update-docs]" >&2; exit 2 ;;
esac

build=${SCAN_BUILD_DIR:-build/release}
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"

plot=$build/example-plot.png
"$build/bin/scan-analysis" analyze --plot "$plot" examples/clear-peaks.txt
echo "plot written to $plot"

if $update_docs; then
  mkdir -p docs
  cp "$plot" docs/example-plot.png
  echo "copied to docs/example-plot.png"
fi

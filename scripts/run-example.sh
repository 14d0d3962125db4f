#!/usr/bin/env bash
# Builds the library, the jar and the tool (not the tests: the "tool" preset) and runs
# scan-analysis on the clear-peaks example: prints the table of the five windows and draws the
# plot. With --update-docs the plot is also copied to docs/example-plot.png, the image the README
# shows. SCAN_BUILD_DIR picks another build folder (default build/tool).
set -euo pipefail
cd "$(dirname "$0")/.."

update_docs=false
case "${1:-}" in
  "") ;;
  --update-docs) update_docs=true ;;
  *) echo "usage: scripts/run-example.sh [--update-docs]" >&2; exit 2 ;;
esac

build=${SCAN_BUILD_DIR:-build/tool}
scripts/install-deps.sh
cmake --preset tool -B "$build" >/dev/null
cmake --build "$build"

plot=$build/example-plot.png
"$build/bin/scan-analysis" analyze --plot "$plot" examples/scans/clear-peaks.txt
echo "plot written to $plot"

if $update_docs; then
  mkdir -p docs
  cp "$plot" docs/example-plot.png
  echo "copied to docs/example-plot.png"
fi

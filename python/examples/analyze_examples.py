"""python/README.md's example: the four example scans analysed, advised on,
tabled and the first one plotted. Runs from any folder with the package
installed; writes the plot to the file given (default: build/example-plot.png
in the top folder).

    .venv/bin/python python/examples/analyze_examples.py docs/python-example-plot.png
"""
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")

import numpy as np  # noqa: E402

import scananalysis  # noqa: E402

top = Path(__file__).resolve().parents[2]
scans = np.loadtxt(top / "examples/scans/scans.csv", delimiter=",", dtype=np.float32)  # (4, 1200)
analysis = scananalysis.analyze(scans)
print(analysis)
print(analysis.to_pandas().head(6))

advice = scananalysis.advise(scans, variant="f", gain=5, threshold=1500, target=3000)
print("scan again:", advice.scan_again, "with gain", advice.suggest_gain)
print(analysis[1], analysis[2:], advice.to_pandas(), sep="\n")
print("scananalysis", scananalysis.__version__)

ax = scananalysis.plot(analysis, index=0)
ax.set_title("Display curve of examples/scans/clear-peaks.txt", fontweight="bold")
out = Path(sys.argv[1]) if len(sys.argv) > 1 else top / "build/example-plot.png"
out.parent.mkdir(parents=True, exist_ok=True)
ax.figure.savefig(out, dpi=100)

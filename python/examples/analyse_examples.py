"""python/README.md's example: the four example scans analysed, advised on,
tabled and the first one plotted. Run from the top folder with the package
installed; writes the plot to the file given (default example-plot.png).

    python python/examples/analyse_examples.py docs/python-example-plot.png
"""
import sys

import matplotlib

matplotlib.use("Agg")

import numpy as np  # noqa: E402

import scananalysis  # noqa: E402

scans = np.loadtxt("examples/scans.csv", delimiter=",", dtype=np.float32)  # (4, 1200)
analysis = scananalysis.analyze(scans)
print(analysis)
print(analysis.to_pandas().head(6))

advice = scananalysis.advise(scans, variant="f", gain=5, threshold=1500, target=3000)
print("scan again:", advice.scan_again, "with gain", advice.suggest_gain)

ax = scananalysis.plot(analysis, index=0)
ax.set_title("Display curve of examples/clear-peaks.txt", fontweight="bold")
ax.figure.savefig(sys.argv[1] if len(sys.argv) > 1 else "example-plot.png", dpi=100)

"""Calls the package's types rule out: mypy (strict, so warning of unused ignores) passes this
file only if it flags each line marked, with the error code given."""
import numpy as np

import scananalysis
from scananalysis.distributed import read_parts

scans = np.zeros((2, 1200), dtype=np.float32)
scananalysis.analyze(scans, threads="2")  # type: ignore[call-overload]
scananalysis.analyze(scans, 2)  # type: ignore[call-overload]
scananalysis.advise(scans, variant="f", gain=5, threshold=1500)  # type: ignore[call-arg]
scananalysis.advise(scans, variant=1, gain=5, threshold=1500, target=3000)  # type: ignore[arg-type]
scananalysis.plot(scananalysis.analyze(scans), index="first")  # type: ignore[arg-type]
scananalysis.plot(scans)  # type: ignore[arg-type]
version: int = scananalysis.__version__  # type: ignore[assignment]
results, failures, extra = read_parts("run-1")  # type: ignore[misc]

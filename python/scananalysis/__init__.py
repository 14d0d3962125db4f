"""Gain advice and peak analysis of scanner scans for NumPy, pandas and matplotlib.

The very library the instrument's Java application loads, reached from Python:
every result is bit-identical to the Java one.

    analyze(scans, *, threads=None, dim=None) -> Analysis (a Dataset for an xarray DataArray)
    advise(scans, *, variant, gain, threshold, target) -> Advice
    plot(analysis, index=0, ax=None) -> matplotlib Axes
    read_scans(path, *, rows=False, threads=None) -> (scans, failures): a stored file, read as the tool reads it

Units and indices. A scan is 1200 samples, one per scan position 0..1199, in
the scanner's counts. Its display curve has 250 points: display index k
(0..249) stands for scan positions 4.8k to 4.8k + 4.6. Every position in the
results (peak_pos, peak_start, peak_end, the windows' centres) is a display
index; an area is in counts times display points. Scans are numbered by their
row in the input, from 0: analysis[i], plot(analysis, index=i) and the scan
column of to_pandas() all count this way.
"""
from . import _core
from ._dispatch import advise, analyze
from .advice import Advice
from .analysis import CENTRES, Analysis
from ._files import read_scans
from .plotting import plot

__version__: str = _core.__version__

__all__ = ["Advice", "Analysis", "CENTRES", "__version__", "advise", "analyze", "plot", "read_scans"]

"""Gain advice and peak analysis of scanner scans for NumPy, pandas and matplotlib.

The very library the instrument's Java application loads, reached from Python:
every result is bit-identical to the Java one.

    analyze(scans, *, threads=None, dim=None) -> Analysis (a Dataset for an xarray DataArray)
    advise(scans, *, variant, gain, threshold, target) -> Advice
    plot(analysis, index=0, ax=None) -> matplotlib Axes
"""
from .advice import Advice, advise
from .analysis import CENTRES, Analysis, analyze
from .plotting import plot

__all__ = ["Advice", "Analysis", "CENTRES", "advise", "analyze", "plot"]

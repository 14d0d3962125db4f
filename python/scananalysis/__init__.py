"""Gain advice and peak analysis of scanner scans for NumPy, pandas and matplotlib.

The very library the instrument's Java application loads, reached from Python:
every result is bit-identical to the Java one.

    analyze(scans, *, threads=None) -> Analysis
    advise(scans, *, variant, gain, threshold, target) -> Advice
    plot(analysis, index=0, ax=None) -> matplotlib Axes
    read_scans(path, *, rows=False) -> (scans, failures): a stored file, read as the tool reads it
"""
from .advice import Advice, advise
from .analysis import CENTRES, Analysis, analyze
from ._files import read_scans
from .plotting import plot

__all__ = ["Advice", "Analysis", "CENTRES", "advise", "analyze", "plot", "read_scans"]

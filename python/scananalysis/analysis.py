"""analyze and its result, Analysis."""
import os
from dataclasses import dataclass, field

import numpy as np

from . import _core
from ._arguments import positive_int
from ._scans import as_rows, as_scans

# The display indices the five peak windows are centred on, in result order.
CENTRES = np.array(_core.WINDOW_CENTRES, dtype=np.int32)
CENTRES.setflags(write=False)


def _cores() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # not on Linux
        return os.cpu_count() or 1


def _thread_count(threads) -> int:
    if threads is None:
        return _cores()
    count = positive_int("threads", threads, "an int or None")
    return min(count, 2**31 - 1)


@dataclass(frozen=True, eq=False)
class Analysis:
    """The analyses of N scans, as NumPy arrays with one row per scan.

    display:    (N, 250) float32, the display curve (whole numbers).
    found:      (N, 5) bool, whether the window's peak was accepted.
    peak_pos:   (N, 5) int32, the display index of the window's maximum.
    peak_start: (N, 5) int32, the peak's left edge (display index).
    peak_end:   (N, 5) int32, the peak's right edge (display index).
    area:       (N, 5) float32, the area between the curve and the chord joining the edges.
    centres:    (5,) int32, the windows' centres 40, 80, 120, 160, 200: column w of the
                (N, 5) arrays belongs to the window centred on centres[w].

    A window without a peak has found False and all its other values 0. For the
    analysis of a single scan of shape (1200,) the arrays have no leading axis.
    len() is N (1 for a single scan).
    """

    display: np.ndarray
    found: np.ndarray
    peak_pos: np.ndarray
    peak_start: np.ndarray
    peak_end: np.ndarray
    area: np.ndarray
    centres: np.ndarray = field(default_factory=lambda: CENTRES)

    def __len__(self) -> int:
        return 1 if self.display.ndim == 1 else self.display.shape[0]

    def __repr__(self) -> str:
        found = np.atleast_2d(self.found).sum(axis=0)
        per_window = ", ".join(f"{c}: {n}" for c, n in zip(self.centres.tolist(), found.tolist()))
        scans = "1 scan" if len(self) == 1 else f"{len(self)} scans"
        return f"<Analysis of {scans}; peaks found per window centre: {per_window}>"

    def to_pandas(self):
        """The long form as a pandas DataFrame: one row per scan and window, scan by scan.

        Columns: scan (int64, the scan's row in the input; 0 for a single scan),
        centre (int32), found (bool), peakPos, peakStartPos, peakEndPos (int32)
        and area (float32).
        """
        import pandas as pd

        scans = len(self)
        windows = len(self.centres)

        def long(values):
            return np.asarray(values).reshape(scans * windows)

        return pd.DataFrame(
            {
                "scan": np.repeat(np.arange(scans, dtype=np.int64), windows),
                "centre": np.tile(self.centres, scans),
                "found": long(self.found),
                "peakPos": long(self.peak_pos),
                "peakStartPos": long(self.peak_start),
                "peakEndPos": long(self.peak_end),
                "area": long(self.area),
            }
        )


def analyze(scans, *, threads=None, dim=None):
    """Analyses scans as the instrument's Java application does, bit for bit.

    scans: array-like of shape (1200,) or (N, 1200). float32 in C order is used
    as it is, without a copy; any other real dtype or layout is converted as
    np.asarray(scans, dtype=np.float32) converts it. The input is never
    modified; read-only and non-contiguous arrays are accepted.

    threads: the number of native threads the N scans are spread over
    (default: the number of cores this process may run on; never more than N).
    Each thread analyses into a working context of its own, and the GIL is
    released meanwhile, so other Python threads run, and may call analyze too.

    A bulk call does not update the process-wide published context (the
    working curves of the latest single-scan analysis, processScan's): it
    neither reads nor changes it.

    A dask array gives an Analysis of dask arrays, lazy, one task per chunk of
    scans, each chunk analysed on `threads` threads (default 1); Analysis.to_pandas()
    is then a dask DataFrame. An xarray DataArray gives an xarray Dataset: its
    dimension `dim` (default "sample") of 1200 samples is consumed, its other
    dimensions and coordinates are kept (see scananalysis.xarray_support).

    Raises TypeError for None, strings, objects and complex values, and
    ValueError for any other shape (naming it) or threads below 1.
    """
    if not isinstance(scans, np.ndarray):  # dask and xarray input, without importing either here
        from . import dask_arrays, xarray_support

        if xarray_support.is_data_array(scans):
            return xarray_support.analyze(scans, dim="sample" if dim is None else dim, threads=threads)
        if dask_arrays.is_dask_array(scans) and dim is None:
            return dask_arrays.analyze(scans, threads=threads)
    if dim is not None:
        raise TypeError("dim= names the sample dimension of an xarray DataArray; these scans are not one")
    array = as_scans(scans)
    thread_count = _thread_count(threads)
    display, found, peak_pos, peak_start, peak_end, area = _core.analyse_scans(as_rows(array), thread_count)
    arrays = (display, found, peak_pos, peak_start, peak_end, area)
    if array.ndim == 1:
        arrays = tuple(values[0] for values in arrays)
    return Analysis(*arrays)

"""analyze and its result, Analysis."""
import os
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, Optional, overload

import numpy as np

if TYPE_CHECKING:
    import numpy.typing as npt
    import pandas as pd
    import xarray as xr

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


def _thread_count(threads: Optional[int]) -> int:
    if threads is None:
        return _cores()
    count = positive_int("threads", threads, "an int or None")
    return min(count, 2**31 - 1)


@dataclass(frozen=True, eq=False)
class Analysis:
    """The analyses of N scans, as NumPy arrays with one row per scan.

    display:    (N, 250) float32, the display curve, in counts (whole numbers):
                display index k stands for scan positions 4.8k to 4.8k + 4.6.
    found:      (N, 5) bool, whether the window's peak was accepted: the
                window's largest value lies within 15 display points of its
                centre and at or above the curve's baseline.
    peak_pos:   (N, 5) int32, the display index of the window's maximum.
    peak_start: (N, 5) int32, the peak's left edge (display index).
    peak_end:   (N, 5) int32, the peak's right edge (display index).
    area:       (N, 5) float32, the area between the curve and the chord joining
                the edges, in counts x display points, as a magnitude.
    centres:    (5,) int32, the windows' centres 40, 80, 120, 160, 200 (display
                indices): column w of the (N, 5) arrays belongs to the window
                [centres[w] - 20, centres[w] + 20).

    A window without a peak has found False and all its other values 0.

    found is no test of whether a window holds a peak, only of where its
    maximum lies: a window of pure noise is found about three times in four
    (76 % of the windows of 2,000 scans of white noise on a flat baseline).
    The maximum of noise falls anywhere in the 40 points of the window, 31 of
    which lie within 15 of the centre (31/40 = 78 %), and a window's maximum
    is nearly always above the baseline, a mean of the whole curve. Judge a
    peak by its area, or by the maximum against the baseline.

    For the analysis of a single scan of shape (1200,) the arrays have no
    leading axis. len() is N (1 for a single scan). analysis[i] is the analysis
    of scan i (row i of the input, from 0), as analyze gives it for that scan
    alone; analysis[a:b] (or an array of row numbers or a boolean mask) that of
    those scans, numbered from 0 again.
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

    def __getitem__(self, key: "int | slice | npt.ArrayLike") -> "Analysis":
        """The analysis of scan `key` (an int), or of the scans a slice, row numbers or a mask choose."""
        arrays = self._per_scan()
        if self.display.ndim == 1:
            arrays = tuple(values[np.newaxis] for values in arrays)
        if isinstance(key, (int, np.integer)) and not isinstance(key, (bool, np.bool_)):
            scans = len(self)
            if not -scans <= key < scans:
                raise IndexError(f"scan {key} is out of range for an analysis of {scans} scan(s)")
            return type(self)(*(values[key] for values in arrays))
        if not isinstance(key, slice):
            key = np.asarray(key)
            if key.ndim != 1 or key.dtype.kind not in "iub":
                raise IndexError("an Analysis is indexed by an int, a slice, or a 1-D array of ints or bools")
        return type(self)(*(values[key] for values in arrays))

    def _per_scan(self) -> "tuple[np.ndarray, ...]":
        return self.display, self.found, self.peak_pos, self.peak_start, self.peak_end, self.area

    def __repr__(self) -> str:
        found = np.atleast_2d(self.found).sum(axis=0)
        per_window = ", ".join(f"{c}: {n}" for c, n in zip(self.centres.tolist(), found.tolist()))
        scans = "1 scan" if len(self) == 1 else f"{len(self)} scans"
        return f"<Analysis of {scans}; peaks found per window centre: {per_window}>"

    def to_pandas(self) -> "pd.DataFrame":
        """The long form as a pandas DataFrame: one row per scan and window, scan by scan.

        Columns: scan (int64, the scan's row in this analysis, from 0; 0 for a
        single scan), centre (int32, display index), found (bool), peakPos,
        peakStartPos, peakEndPos (int32, display indices) and area (float32),
        the names of the scan-analysis tool's CSV columns.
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


@overload
def analyze(  # type: ignore[misc]  # a DataArray is array-like too: it gives a Dataset
    scans: "xr.DataArray", *, threads: Optional[int] = None, dim: Optional[str] = None
) -> "xr.Dataset": ...


@overload
def analyze(scans: "npt.ArrayLike", *, threads: Optional[int] = None) -> Analysis: ...


def analyze(scans: Any, *, threads: Optional[int] = None, dim: Optional[str] = None) -> Any:
    """Analyses scans as the instrument's Java application does, bit for bit.

    scans: array-like of shape (1200,) or (N, 1200): each row one scan, its
    1200 samples in scan positions 0..1199, in counts. float32 in C order is used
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
    display, found, peak_pos, peak_start, peak_end, area = _core.analyze_scans(as_rows(array), thread_count)
    arrays = (display, found, peak_pos, peak_start, peak_end, area)
    if array.ndim == 1:
        arrays = tuple(values[0] for values in arrays)
    return Analysis(*arrays)

"""analyze and its result, Analysis."""
import os
from dataclasses import dataclass, field, fields
from typing import TYPE_CHECKING, Optional

import numpy as np

if TYPE_CHECKING:
    import numpy.typing as npt
    import pandas as pd

from . import _core
from ._arguments import positive_int
from ._scans import as_rows, as_scans

# The display indices the five peak windows are centred on, in result order.
CENTRES = np.array(_core.WINDOW_CENTRES, dtype=np.int32)
CENTRES.setflags(write=False)
# What the second axis of each per-scan array runs over (xarray_support's dimension names), and its length.
DISPLAY_AXIS, WINDOW_AXIS = "display_index", "window"
AXIS_LENGTHS = {DISPLAY_AXIS: _core.DISPLAY_POINTS, WINDOW_AXIS: len(CENTRES)}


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

    display: np.ndarray = field(metadata={"dtype": np.float32, "axis": DISPLAY_AXIS})
    found: np.ndarray = field(metadata={"dtype": np.bool_, "axis": WINDOW_AXIS})
    peak_pos: np.ndarray = field(metadata={"dtype": np.int32, "axis": WINDOW_AXIS})
    peak_start: np.ndarray = field(metadata={"dtype": np.int32, "axis": WINDOW_AXIS})
    peak_end: np.ndarray = field(metadata={"dtype": np.int32, "axis": WINDOW_AXIS})
    area: np.ndarray = field(metadata={"dtype": np.float32, "axis": WINDOW_AXIS})
    centres: np.ndarray = field(default_factory=lambda: CENTRES)

    def __len__(self) -> int:
        return 1 if self.display.ndim == 1 else self.display.shape[0]

    def __getitem__(self, key: "int | slice | npt.ArrayLike") -> "Analysis":
        """The analysis of scan `key` (an int), or of the scans a slice, row numbers or a mask choose."""
        arrays = self._scan_arrays()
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

    def _scan_arrays(self) -> "tuple[np.ndarray, ...]":
        """The arrays with a row per scan, in SCAN_FIELDS' order: every field but centres."""
        return tuple(getattr(self, scan_field.name) for scan_field in SCAN_FIELDS)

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


# Analysis' per-scan fields in order, each with its dtype and axis in its metadata.
SCAN_FIELDS = tuple(scan_field for scan_field in fields(Analysis) if "axis" in scan_field.metadata)


def analyze(scans: "npt.ArrayLike", *, threads: Optional[int] = None) -> Analysis:
    """The analysis of array-like scans, at once: scananalysis.analyze for input that is neither
    a dask array nor an xarray DataArray (those go to dask_arrays and xarray_support)."""
    array = as_scans(scans)
    thread_count = _thread_count(threads)
    display, found, peak_pos, peak_start, peak_end, area = _core.analyze_scans(as_rows(array), thread_count)
    arrays = (display, found, peak_pos, peak_start, peak_end, area)
    if array.ndim == 1:
        arrays = tuple(values[0] for values in arrays)
    return Analysis(*arrays)

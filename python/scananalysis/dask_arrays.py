"""analyze and advise over dask arrays: one task per chunk of scans, lazy, on any scheduler.

Every graph is built with its dtypes, chunks and meta given, so no function of the package is
ever called on a made-up block: the analysis runs only on the chunks the scheduler computes.
"""
import operator
import sys
from typing import Any

import numpy as np

from .advice import Advice, _per_scan
from .advice import advise as advise_numpy
from .analysis import Analysis, _thread_count
from .analysis import analyze as analyze_numpy
from . import _core
from ._scans import _REAL_KINDS, SCAN_SAMPLES

_WINDOWS = len(_core.WINDOW_CENTRES)
# Analysis' arrays in field order: (dtype, columns per scan).
_ANALYSIS_FIELDS = ((np.float32, _core.DISPLAY_POINTS), (np.bool_, _WINDOWS), (np.int32, _WINDOWS),
                    (np.int32, _WINDOWS), (np.int32, _WINDOWS), (np.float32, _WINDOWS))
_ADVICE_FIELDS = (np.int32, np.bool_, np.int32)


def is_dask_array(value: object) -> bool:
    array = sys.modules.get("dask.array")  # a dask array exists only once dask.array is imported
    return array is not None and isinstance(value, array.Array)


def analyze(scans: Any, *, threads: Any) -> "DaskAnalysis":
    """Analysis of a dask array of shape (1200,) or (N, 1200), its arrays dask arrays with the
    scans' row chunks; each chunk analysed on `threads` threads (default 1)."""
    rows = _scan_rows(scans)
    threads = 1 if threads is None else _thread_count(threads)
    per_chunk = _per_chunk(_analyze_chunk, rows, threads=threads)
    arrays = [_field(per_chunk, number, dtype, (rows.chunks[0], (width,)))
              for number, (dtype, width) in enumerate(_ANALYSIS_FIELDS)]
    if scans.ndim == 1:
        arrays = [values[0] for values in arrays]
    return DaskAnalysis(*arrays)


def advise(scans: Any, *, variant: str, gain: Any, threshold: Any, target: Any) -> Advice:
    """Advice of a dask array of scans, its arrays dask arrays with the scans' row chunks. gain,
    threshold and target are ints or arrays (NumPy or dask) broadcast over the scans."""
    rows = _scan_rows(scans)
    per_scan: list = []
    for name, value in (("gain", gain), ("threshold", threshold), ("target", target)):
        if is_dask_array(value):
            if value.dtype.kind not in "iu":
                raise TypeError(f"{name} must be an int or an array of ints, not {value.dtype} values")
            per_scan += [_along_rows(value, scans.shape[:-1], rows), "i"]
        elif np.ndim(value) == 0:
            _per_scan(name, value, ())  # its checks now; the int itself goes to each chunk
            per_scan += [value, None]
        else:
            values = _per_scan(name, value, scans.shape[:-1])
            per_scan += [_along_rows(values, values.shape, rows), "i"]
    per_chunk = _per_chunk(_advise_chunk, rows, *per_scan, variant=variant)
    arrays = [_field(per_chunk, number, dtype, rows.chunks[:1]) for number, dtype in enumerate(_ADVICE_FIELDS)]
    if scans.ndim == 1:
        arrays = [values[0] for values in arrays]
    return Advice(*arrays)


def _scan_rows(scans: Any) -> Any:
    """The scans as (N, 1200) with the samples of each scan in one chunk."""
    if scans.dtype.kind not in _REAL_KINDS:
        raise TypeError(f"scans must hold real numbers, not values of dtype {scans.dtype}")
    if scans.ndim not in (1, 2) or scans.shape[-1] != SCAN_SAMPLES:
        raise ValueError(f"scans must have shape (1200,) or (N, 1200), not {scans.shape}")
    rows = scans.reshape(1, SCAN_SAMPLES) if scans.ndim == 1 else scans
    return rows.rechunk({1: -1})


def _along_rows(values: Any, shape: tuple, rows: Any) -> Any:
    """Per-scan values as a dask array chunked as the rows."""
    import dask.array as da

    flat = da.broadcast_to(da.asarray(values), shape).reshape(-1)
    return flat.rechunk((rows.chunks[0],))


def _per_chunk(function: Any, rows: Any, *arguments: Any, **keywords: Any) -> Any:
    """A dask array of one object per chunk of rows: function(chunk, *arguments, **keywords)'s tuple
    of arrays. Only _field reads it."""
    import dask.array as da

    return da.blockwise(function, "i", rows, "ij", *arguments, concatenate=True, dtype=object,
                        meta=np.empty((0,), dtype=object), **keywords)


def _field(per_chunk: Any, number: int, dtype: Any, chunks: tuple) -> Any:
    """Array `number` of each chunk's tuple, as one dask array."""
    new_axis = [1] if len(chunks) == 2 else None
    return per_chunk.map_blocks(operator.itemgetter(number), dtype=dtype, chunks=chunks, new_axis=new_axis,
                                meta=np.empty((0,) * len(chunks), dtype=dtype))


def _analyze_chunk(scans: np.ndarray, threads: int) -> tuple:
    analysis = analyze_numpy(scans, threads=threads)
    return analysis.display, analysis.found, analysis.peak_pos, analysis.peak_start, analysis.peak_end, analysis.area


def _advise_chunk(scans: np.ndarray, gain: Any, threshold: Any, target: Any, *, variant: str) -> tuple:
    advice = advise_numpy(scans, variant=variant, gain=gain, threshold=threshold, target=target)
    return advice.code, advice.scan_again, advice.suggest_gain


class DaskAnalysis(Analysis):
    """An Analysis whose arrays are dask arrays: nothing is analysed until they are computed.
    Compute the arrays together (dask.compute(analysis.found, analysis.area)) so that each
    chunk is analysed once."""

    def __repr__(self) -> str:
        count = 1 if self.display.ndim == 1 else self.display.shape[0]
        scans = "1 scan" if count == 1 else "an unknown number of scans" if np.isnan(count) else f"{count} scans"
        chunks = self.display.numblocks[0]
        return f"<Analysis of {scans} in {chunks} dask chunk{'' if chunks == 1 else 's'}, not computed>"

    def to_pandas(self) -> Any:  # type: ignore[override]  # a dask DataFrame
        """The long form as a dask DataFrame with known divisions, one partition per chunk of
        scans: the columns and the index that Analysis.to_pandas() gives for NumPy arrays."""
        return _long_form(self)


def _long_form(analysis: Any) -> Any:
    import dask
    import dask.dataframe as dd

    fields = (analysis.display, analysis.found, analysis.peak_pos, analysis.peak_start, analysis.peak_end,
              analysis.area)
    if analysis.display.ndim == 1:
        fields = tuple(values[None] for values in fields)
    chunks = fields[0].chunks[0]
    if any(np.isnan(rows) for rows in chunks):
        raise ValueError("the scans' chunk sizes are unknown: call compute_chunk_sizes() on the scans first")
    windows = len(analysis.centres)
    meta = Analysis(*(np.empty((0,) + values.shape[1:], dtype=values.dtype) for values in fields)).to_pandas()
    blocks = [values.to_delayed(optimize_graph=False).reshape(-1) for values in fields]
    starts = np.concatenate(([0], np.cumsum(chunks))).astype(int).tolist()
    kept = [number for number, rows in enumerate(chunks) if rows > 0]
    if not kept:  # no scans: one empty partition, still with known divisions
        return dd.from_delayed([dask.delayed(meta)], meta=meta, divisions=(0, 0), verify_meta=False)
    long_form = dask.delayed(_chunk_long_form, pure=True)
    parts = [long_form(starts[number], *(block[number] for block in blocks)) for number in kept]
    divisions = tuple(starts[number] * windows for number in kept) + (starts[-1] * windows - 1,)
    return dd.from_delayed(parts, meta=meta, divisions=divisions, verify_meta=False)


def _chunk_long_form(first_scan: int, *fields: Any) -> Any:
    """Analysis.to_pandas() of one chunk, its scans and index counted from the chunk's first scan."""
    analysis = Analysis(*fields)
    frame = analysis.to_pandas()
    frame["scan"] += first_scan
    frame.index += first_scan * len(analysis.centres)
    return frame

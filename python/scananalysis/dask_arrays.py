"""analyze and advise over dask arrays: one task per chunk of scans, lazy, on any scheduler.

Every graph is built with its dtypes, chunks and meta given, so no function of the package is
ever called on a made-up block: the analysis runs only on the chunks the scheduler computes.
"""
import operator
import sys
from dataclasses import fields
from typing import Any

import numpy as np

from . import advice, analysis
from .advice import Advice, _broadcast_int32, check_int_dtype, check_variant
from .analysis import AXIS_LENGTHS, SCAN_FIELDS, Analysis, _thread_count
from ._scans import SCAN_SAMPLES, check_dtype_and_shape


def is_dask_array(value: object) -> bool:
    array = sys.modules.get("dask.array")  # a dask array exists only once dask.array is imported
    return array is not None and isinstance(value, array.Array)


def analyze(scans: Any, *, threads: Any) -> "DaskAnalysis":
    """Analysis of a dask array of shape (1200,) or (N, 1200), its arrays dask arrays with the
    scans' row chunks; each chunk analysed on `threads` threads (default 1)."""
    rows = _scan_rows(scans)
    threads = 1 if threads is None else _thread_count(threads)
    per_chunk = _per_chunk(_analyze_chunk, rows, threads=threads)
    arrays = [_field(per_chunk, number, scan_field.metadata["dtype"],
                     (rows.chunks[0], (AXIS_LENGTHS[scan_field.metadata["axis"]],)))
              for number, scan_field in enumerate(SCAN_FIELDS)]
    if scans.ndim == 1:
        arrays = [values[0] for values in arrays]
    return DaskAnalysis(*arrays)


def advise(scans: Any, *, variant: str, gain: Any, threshold: Any, target: Any) -> Advice:
    """Advice of a dask array of scans, its arrays dask arrays with the scans' row chunks. gain,
    threshold and target are ints or arrays (NumPy or dask) broadcast over the scans."""
    check_variant(variant)
    rows = _scan_rows(scans)
    per_scan: list = []
    for name, value in (("gain", gain), ("threshold", threshold), ("target", target)):
        if is_dask_array(value):
            check_int_dtype(name, value.dtype)
            per_scan += [_along_rows(value, scans.shape[:-1], rows), "i"]
        elif np.ndim(value) == 0:
            _broadcast_int32(name, value, ())  # its checks now; the int itself goes to each chunk
            per_scan += [value, None]
        else:
            values = _broadcast_int32(name, value, scans.shape[:-1])
            per_scan += [_along_rows(values, values.shape, rows), "i"]
    per_chunk = _per_chunk(_advise_chunk, rows, *per_scan, variant=variant)
    arrays = [_field(per_chunk, number, advice_field.metadata["dtype"], rows.chunks[:1])
              for number, advice_field in enumerate(fields(Advice))]
    if scans.ndim == 1:
        arrays = [values[0] for values in arrays]
    return Advice(*arrays)


def _scan_rows(scans: Any) -> Any:
    """The scans as (N, 1200) with the samples of each scan in one chunk."""
    check_dtype_and_shape(scans.dtype, scans.shape)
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
    return analysis.analyze(scans, threads=threads)._scan_arrays()


def _advise_chunk(scans: np.ndarray, gain: Any, threshold: Any, target: Any, *, variant: str) -> tuple:
    chunk = advice.advise(scans, variant=variant, gain=gain, threshold=threshold, target=target)
    return tuple(getattr(chunk, advice_field.name) for advice_field in fields(Advice))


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


def _long_form(lazy: "DaskAnalysis") -> Any:
    import dask
    import dask.dataframe as dd

    arrays = lazy._scan_arrays()
    if lazy.display.ndim == 1:
        arrays = tuple(values[None] for values in arrays)
    chunks = arrays[0].chunks[0]
    if any(np.isnan(rows) for rows in chunks):
        raise ValueError("the scans' chunk sizes are unknown: call compute_chunk_sizes() on the scans first")
    windows = len(lazy.centres)
    meta = Analysis(*(np.empty((0,) + values.shape[1:], dtype=values.dtype) for values in arrays)).to_pandas()
    blocks = [values.to_delayed(optimize_graph=False).reshape(-1) for values in arrays]
    starts = np.concatenate(([0], np.cumsum(chunks))).astype(int).tolist()
    kept = [number for number, rows in enumerate(chunks) if rows > 0]
    if not kept:  # no scans: one empty partition, still with known divisions
        return dd.from_delayed([dask.delayed(meta)], meta=meta, divisions=(0, 0), verify_meta=False)
    long_form = dask.delayed(_chunk_long_form, pure=True)
    parts = [long_form(starts[number], *(block[number] for block in blocks)) for number in kept]
    divisions = tuple(starts[number] * windows for number in kept) + (starts[-1] * windows - 1,)
    return dd.from_delayed(parts, meta=meta, divisions=divisions, verify_meta=False)


def _chunk_long_form(first_scan: int, *arrays: Any) -> Any:
    """Analysis.to_pandas() of one chunk, its scans and index counted from the chunk's first scan."""
    chunk = Analysis(*arrays)
    frame = chunk.to_pandas()
    frame["scan"] += first_scan
    frame.index += first_scan * len(chunk.centres)
    return frame

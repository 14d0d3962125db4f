"""The package's analyze and advise: each picks the back end for its input's type.

NumPy and other array-likes go to analysis and advice, dask arrays to dask_arrays, xarray
DataArrays to xarray_support. The back ends import analysis and advice, never this module.
"""
from typing import TYPE_CHECKING, Any, Optional, overload

import numpy as np

from . import advice, analysis, dask_arrays, xarray_support
from .advice import Advice
from .analysis import Analysis

if TYPE_CHECKING:
    import numpy.typing as npt
    import xarray as xr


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
    if not isinstance(scans, np.ndarray):
        if xarray_support.is_data_array(scans):
            return xarray_support.analyze(scans, dim="sample" if dim is None else dim, threads=threads)
        if dask_arrays.is_dask_array(scans) and dim is None:
            return dask_arrays.analyze(scans, threads=threads)
    if dim is not None:
        raise TypeError("dim= names the sample dimension of an xarray DataArray; these scans are not one")
    return analysis.analyze(scans, threads=threads)


def advise(scans: "npt.ArrayLike", *, variant: str, gain: "npt.ArrayLike", threshold: "npt.ArrayLike",
           target: "npt.ArrayLike") -> Advice:
    """Advises for each scan whether to take it again, and with which gain code.

    scans: array-like of shape (1200,) or (N, 1200), taken as analyze takes it
    (samples in counts, scans numbered by their row from 0).
    variant: "f" for the F scan, "t" for the T scan (their gain curves differ).
    gain, threshold, target: the scan's gain code (1..255, not a gain factor),
    the signal threshold and the target signal (both in counts, compared with
    the scan maximum: the largest sample truncated toward zero); each an int or
    an (N,) array of ints, broadcast over the scans.

    threshold and target must be above 0, as the tool has them (with dask arrays
    the ValueError comes when the chunk that breaks a rule is computed).

    Raises ValueError for another variant, arguments that do not broadcast or
    break those rules, and scans of another shape; TypeError for
    non-integer arguments and scans that are not real numbers. The GIL is
    released while the advice is computed. A dask array of scans gives an
    Advice of dask arrays, lazy, one task per chunk of scans; gain, threshold
    and target may then be dask arrays too.
    """
    if dask_arrays.is_dask_array(scans):  # an Advice of dask arrays, one task per chunk of scans
        return dask_arrays.advise(scans, variant=variant, gain=gain, threshold=threshold, target=target)
    return advice.advise(scans, variant=variant, gain=gain, threshold=threshold, target=target)

"""analyze over an xarray DataArray: the analysis as a Dataset on the input's other dimensions.

The sample dimension is consumed; every other dimension and coordinate of the input is kept.
NumPy-backed input is analysed at once, dask-backed input stays lazy (one task per chunk).
"""
import sys
from typing import TYPE_CHECKING, Any, Optional

import numpy as np

from . import analysis, dask_arrays
from .analysis import CENTRES, DISPLAY_AXIS, SCAN_FIELDS, WINDOW_AXIS
from ._scans import SCAN_SAMPLES

if TYPE_CHECKING:
    import xarray as xr

# The Dataset's variables in Analysis' field order, with their new dimension.
VARIABLES = tuple((scan_field.name, scan_field.metadata["axis"]) for scan_field in SCAN_FIELDS)


def is_data_array(value: object) -> bool:
    xarray = sys.modules.get("xarray")  # a DataArray exists only once xarray is imported
    return xarray is not None and isinstance(value, xarray.DataArray)


def analyze(data: "xr.DataArray", *, dim: str, threads: Optional[int]) -> "xr.Dataset":
    """The Dataset of display (…, display_index), found, peak_pos, peak_start, peak_end and
    area (…, window), with the windows' centres as the coordinate `centre` on `window`."""
    import xarray as xr

    if dim not in data.dims:
        raise ValueError(f"the DataArray has no dimension {dim!r} (its dimensions: {tuple(data.dims)});"
                         " name the sample dimension with dim=")
    if data.sizes[dim] != SCAN_SAMPLES:
        raise ValueError(f"the sample dimension {dim!r} has length {data.sizes[dim]}, not {SCAN_SAMPLES}")
    taken = set(data.dims) - {dim}
    clashes = sorted(taken & {DISPLAY_AXIS, WINDOW_AXIS})
    if clashes:
        raise ValueError(f"the DataArray has a dimension named {clashes[0]!r}, which the results use")
    outputs = xr.apply_ufunc(_analyze_samples, data, kwargs={"threads": threads}, input_core_dims=[[dim]],
                             output_core_dims=[[new_dim] for _, new_dim in VARIABLES], dask="allowed")
    return xr.Dataset({name: values for (name, _), values in zip(VARIABLES, outputs)},
                      coords={"centre": (WINDOW_AXIS, np.asarray(CENTRES))})


def _analyze_samples(samples: Any, *, threads: Optional[int]) -> tuple:
    """The analysis of samples of shape (…, 1200) as arrays of shape (…, 250) and (…, 5)."""
    leading = samples.shape[:-1]
    back_end = dask_arrays if dask_arrays.is_dask_array(samples) else analysis  # the DataArray's own data
    arrays = back_end.analyze(samples.reshape((-1, SCAN_SAMPLES)), threads=threads)._scan_arrays()
    return tuple(values.reshape(leading + values.shape[1:]) for values in arrays)

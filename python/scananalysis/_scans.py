"""Scans as the extension takes them: C-contiguous float32, 1200 samples a row."""
import numpy as np

from . import _core

SCAN_SAMPLES = _core.SCAN_SAMPLES

# Booleans, signed and unsigned integers, floats: what np.asarray(..., dtype=np.float32) converts as numbers.
_REAL_KINDS = "biuf"


def as_scans(scans) -> np.ndarray:
    """`scans` as a float32 array of shape (1200,) or (N, 1200).

    float32 in C order is returned as it is (no copy); any other real dtype or
    layout is converted as np.asarray(scans, dtype=np.float32) converts it.
    TypeError for None, strings, objects and complex values; ValueError for any
    other shape.
    """
    if scans is None:
        raise TypeError("scans must be an array of real numbers, not None")
    try:
        array = np.asarray(scans)
    except ValueError as error:  # ragged nested sequences
        raise ValueError(f"scans must have shape (1200,) or (N, 1200): {error}") from None
    check_dtype_and_shape(array.dtype, array.shape)
    return np.ascontiguousarray(array, dtype=np.float32)


def check_dtype_and_shape(dtype: np.dtype, shape: "tuple[int, ...]") -> None:
    """TypeError unless `dtype` is real numbers, ValueError unless `shape` is (1200,) or (N, 1200)."""
    if dtype.kind not in _REAL_KINDS:
        raise TypeError(f"scans must hold real numbers, not values of dtype {dtype}")
    if len(shape) not in (1, 2) or shape[-1] != SCAN_SAMPLES:
        raise ValueError(f"scans must have shape (1200,) or (N, 1200), not {shape}")


def as_rows(scans: np.ndarray) -> np.ndarray:
    """A view of as_scans' result with one row per scan."""
    return scans.reshape(-1, SCAN_SAMPLES)

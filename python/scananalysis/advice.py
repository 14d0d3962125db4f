"""advise and its result, Advice."""
from dataclasses import dataclass, field
from typing import TYPE_CHECKING

import numpy as np

if TYPE_CHECKING:
    import numpy.typing as npt
    import pandas as pd

from . import _core
from ._scans import as_rows, as_scans

_INT32 = np.iinfo(np.int32)
# The gain codes a scan can be taken with; threshold and target must be above 0 (as the tool has them).
MIN_GAIN, MAX_GAIN = 1, 255


@dataclass(frozen=True, eq=False)
class Advice:
    """Gain advice for N scans, one value per scan (scalars for a single scan).

    code:         int32, 0: advice computed (every scan here holds 1200 samples).
    scan_again:   bool, the scan maximum is at or below the threshold: take a new scan.
    suggest_gain: int32, the gain code (1..255) for the new scan; the given gain
                  when no new scan is needed.
    """

    code: np.ndarray = field(metadata={"dtype": np.int32})
    scan_again: np.ndarray = field(metadata={"dtype": np.bool_})
    suggest_gain: np.ndarray = field(metadata={"dtype": np.int32})

    def __len__(self) -> int:
        return 1 if np.ndim(self.code) == 0 else len(self.code)

    def to_pandas(self) -> "pd.DataFrame":
        """One row per scan: scan (int64, the scan's row in the input, from 0), code (int32),
        scanAgain (bool) and suggestScanGain (int32), the names of the scan-analysis tool's CSV columns.
        """
        import pandas as pd

        return pd.DataFrame(
            {
                "scan": np.arange(len(self), dtype=np.int64),
                "code": np.atleast_1d(self.code),
                "scanAgain": np.atleast_1d(self.scan_again),
                "suggestScanGain": np.atleast_1d(self.suggest_gain),
            }
        )


def _broadcast_int32(name: str, value: "npt.ArrayLike", shape: "tuple[int, ...]") -> np.ndarray:
    """`value` (an int or an array of ints) broadcast to `shape` as int32."""
    values = np.asarray(value)
    if values.dtype.kind == "O" and values.size and all(_is_int(item) for item in values.flat):
        # Python ints beyond 64 bits, which NumPy keeps as objects
        outside = next(item for item in values.flat if not _INT32.min <= item <= _INT32.max)
        raise ValueError(f"{name} must lie within the 32-bit int range, not {outside}")
    check_int_dtype(name, values.dtype)
    if values.size and (values.min() < _INT32.min or values.max() > _INT32.max):
        raise ValueError(f"{name} must lie within the 32-bit int range")
    try:
        broadcast = np.broadcast_to(values, shape)
    except ValueError:
        raise ValueError(f"{name} of shape {values.shape} does not broadcast to the scans' {shape}") from None
    return np.ascontiguousarray(broadcast.reshape(-1), dtype=np.int32)


def _is_int(item) -> bool:
    return isinstance(item, int) and not isinstance(item, bool)


def check_int_dtype(name: str, dtype: np.dtype) -> None:
    """TypeError unless `dtype` is an integer dtype."""
    if dtype.kind not in "iu":
        raise TypeError(f"{name} must be an int or an array of ints, not {dtype} values")


def check_variant(variant: object) -> None:
    """ValueError unless `variant` is "f" or "t"."""
    if not isinstance(variant, str) or variant not in ("f", "t"):
        raise ValueError(f"variant must be 'f' or 't', not {variant!r}")


def _check_rules(gain: np.ndarray, threshold: np.ndarray, target: np.ndarray) -> None:
    """The rules the arguments obey: ValueError naming the first value that breaks one."""
    for name, values, low, high, rule in (
        ("gain", gain, MIN_GAIN, MAX_GAIN, f"a gain code from {MIN_GAIN} to {MAX_GAIN}"),
        ("threshold", threshold, 1, _INT32.max, "above 0"),
        ("target", target, 1, _INT32.max, "above 0"),
    ):
        bad = np.flatnonzero((values < low) | (values > high))
        if bad.size:
            raise ValueError(f"{name} must be {rule}, not {values[bad[0]]}")


def advise(scans: "npt.ArrayLike", *, variant: str, gain: "npt.ArrayLike", threshold: "npt.ArrayLike",
           target: "npt.ArrayLike") -> Advice:
    """The advice for array-like scans, at once: scananalysis.advise for input that is not a
    dask array (that goes to dask_arrays)."""
    check_variant(variant)
    array = as_scans(scans)
    shape = array.shape[:-1]
    per_scan = [_broadcast_int32(name, value, shape) for name, value in
                (("gain", gain), ("threshold", threshold), ("target", target))]
    _check_rules(*per_scan)
    code, scan_again, suggest_gain = _core.advise_scans(as_rows(array), variant, *per_scan)
    if array.ndim == 1:
        return Advice(code[0], scan_again[0], suggest_gain[0])
    return Advice(code, scan_again, suggest_gain)

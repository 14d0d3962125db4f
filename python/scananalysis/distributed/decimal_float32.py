"""Plain decimal numbers to float32, rounded once from the exact decimal value.

Going through float64 first rounds twice, and a double that falls exactly halfway
between two floats then rounds to the even one even when the decimal lay on the
other side. Those doubles are rare and easy to spot; only they are rounded again
from the exact decimal.
"""
from decimal import Decimal
from fractions import Fraction

import numpy as np

_SMALLEST_NORMAL = 2.0**-126
_BEYOND_LARGEST = 2.0**128
# float64 fraction bits below float32's 23: a halfway double has exactly the top one set.
_DROPPED_BITS = np.uint64((1 << 29) - 1)
_HALFWAY_BITS = np.uint64(1 << 28)


def decimals_to_float32(tokens) -> np.ndarray:
    """float32 values of decimal strings that Python's float() accepts, correctly rounded.

    Values beyond the float32 range become ±inf, as a correctly rounded conversion gives.
    """
    doubles = np.fromiter(map(float, tokens), dtype=np.float64, count=len(tokens))
    with np.errstate(over="ignore"):
        singles = doubles.astype(np.float32)
    for index in np.flatnonzero(_halfway_between_floats(doubles)):
        singles[index] = _rounded_exactly(tokens[index], doubles[index], singles[index])
    return singles


def _halfway_between_floats(doubles: np.ndarray) -> np.ndarray:
    magnitudes = np.abs(doubles)
    normal = (magnitudes >= _SMALLEST_NORMAL) & (magnitudes < _BEYOND_LARGEST)
    halfway = normal & ((doubles.view(np.uint64) & _DROPPED_BITS) == _HALFWAY_BITS)
    subnormal = magnitudes < _SMALLEST_NORMAL
    # Below 2^-126 floats are the multiples of 2^-149; halfway is an odd multiple of 2^-150.
    halfway[subnormal] = np.mod(magnitudes[subnormal] * 2.0**150, 2.0) == 1.0
    return halfway


def _rounded_exactly(token: str, double: float, rounded: np.float32) -> np.float32:
    exact = Fraction(Decimal(token))
    if exact == Fraction(double):
        return rounded  # a true tie: to even, as the float conversion did
    with np.errstate(over="ignore"):
        if float(rounded) > double:
            below, above = np.nextafter(rounded, np.float32(-np.inf)), rounded
        else:
            below, above = rounded, np.nextafter(rounded, np.float32(np.inf))
    return above if exact > Fraction(double) else below

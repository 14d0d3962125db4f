"""Checks of the arguments that the package's functions share."""

import operator


def positive_int(name: str, value, kind: str = "an int") -> int:
    """``value`` as an int of at least 1; TypeError for bool and non-integers, ValueError below 1."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be {kind}, not bool")
    try:
        count = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be {kind}, not {type(value).__name__}") from None
    if count < 1:
        raise ValueError(f"{name} must be at least 1, not {count}")
    return count

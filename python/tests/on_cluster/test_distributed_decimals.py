"""Decimals become the float32 the tool's Float.parseFloat gives, through the workers' reader: rounded once, from the exact value.

Going through float64 rounds twice; the tokens here sit on and next to the halfway points
between floats, where that goes wrong.
"""
import os
import subprocess
from decimal import Decimal, getcontext
from fractions import Fraction
from pathlib import Path

import numpy as np
import pytest

from .exact_decimals import decimals_to_float32

getcontext().prec = 200


def halfway_tokens(count=400, seed=31):
    """Decimals at, just above and just below the midpoints of random neighbouring floats (both
    signs), of the subnormals, and between the largest float and 2^128, with the neighbours' repr."""
    random = np.random.default_rng(seed)
    bits = np.concatenate([random.integers(0, 0x7F7FFFFF, count, dtype=np.int64),
                           np.arange(0, 6), [0x007FFFFF, 0x00800000, 0x3F800000, 0x7F7FFFFE, 0x7F7FFFFF]])
    tokens = []
    for low in bits.astype(np.uint32).view(np.float32):
        with np.errstate(over="ignore"):
            high = np.nextafter(low, np.float32(np.inf))
        high_value = Decimal(2) ** 128 if np.isinf(high) else Decimal(float(high))
        middle = (Decimal(float(low)) + high_value) / 2
        nudge = max(middle * Decimal("1e-40"), Decimal("1e-200"))
        for value in (middle, middle + nudge, middle - nudge):
            for signed in (value, -value):
                tokens += [format(signed, "f"), format(signed, "E")]
        tokens.append(repr(float(low)))
    return tokens


def correctly_rounded(token: str) -> int:
    """The bits of the float32 nearest to the decimal, ties to even, ±inf beyond the midpoint above
    the largest float: worked out in exact fractions, the slow way."""
    exact = Fraction(Decimal(token))
    magnitude = abs(exact)
    with np.errstate(over="ignore"):
        guess = np.float32(float(magnitude))
        candidates = {guess, np.nextafter(guess, np.float32(0)), np.nextafter(guess, np.float32(np.inf))}

    def value(candidate):
        return Fraction(2) ** 128 if np.isinf(candidate) else Fraction(float(candidate))

    best = min(candidates, key=lambda c: (abs(value(c) - magnitude), int(np.float32(c).view(np.uint32)) & 1))
    rounded = np.float32(-best if exact < 0 or token.startswith("-") else best)
    return int(rounded.view(np.int32))


def test_halfway_decimals_round_once():
    tokens = halfway_tokens()
    got = decimals_to_float32(tokens).view(np.int32)
    expected = np.array([correctly_rounded(token) for token in tokens], dtype=np.int32)
    wrong = np.flatnonzero(got != expected)
    assert wrong.size == 0, [tokens[i] for i in wrong[:5]]
    with np.errstate(over="ignore"):
        twice = np.array([np.float32(float(token)) for token in tokens]).view(np.int32)
    assert (twice != expected).sum() > len(tokens) // 10  # the cases do catch double rounding


def test_halfway_decimals_equal_javas_parse_float():
    java = os.environ.get("SCAN_ANALYSIS_JAVA")
    if not java:
        pytest.skip("SCAN_ANALYSIS_JAVA is not set (scripts/test-python.sh sets it)")
    tokens = halfway_tokens(count=2000, seed=32)
    program = Path(__file__).parent / "java" / "ParseFloats.java"
    run = subprocess.run([java, str(program)], input="\n".join(tokens) + "\n", capture_output=True, text=True,
                         timeout=120, check=True)
    javas = np.array(run.stdout.split(), dtype=np.int64).astype(np.int32)
    np.testing.assert_array_equal(decimals_to_float32(tokens).view(np.int32), javas)

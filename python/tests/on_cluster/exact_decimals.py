"""Decimal tokens as float32 through the extension's text reader (what the workers read):
each token is the first number of a row of its own; a token beyond the float range is refused
there, and comes back as an infinity of its sign."""
import numpy as np

from scananalysis import _core

_REST_OF_ROW = " 0" * (_core.SCAN_SAMPLES - 1) + "\n"


def decimals_to_float32(tokens) -> np.ndarray:
    tokens = list(tokens)
    reader = _core.TextRows(0, 1, len(tokens))
    reader.feed("".join(str(token) + _REST_OF_ROW for token in tokens).encode("ascii"))
    scans, failures = reader.finish()
    values = np.empty(len(tokens), dtype=np.float32)
    failed = set()
    for row, _, message in failures:
        assert "is beyond the range of a sample" in message, message
        values[row] = -np.inf if str(tokens[row]).startswith("-") else np.inf
        failed.add(row)
    values[[row for row in range(len(tokens)) if row not in failed]] = scans[:, 0]
    return values

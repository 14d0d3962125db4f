"""What one task makes: the results and the failures of its slices, as pandas partitions.

Both are indexed by the scans' positions in the batch (every scan of every input,
in input order, failed ones included), so the partitions line up with known divisions.
"""
import numpy as np
import pandas as pd

from ..analysis import analyze
from .reading import read_slice

from .._scans import SCAN_SAMPLES as SAMPLES
INDEX = "position"


def analyze_task(position: int, pieces: tuple) -> tuple:
    """(results, failures) of the slices, whose first row has the batch position `position`.

    Reads each slice by its path and row range and analyses all its scans in one call on one
    thread (a worker runs as many tasks at once as it has threads). Never raises for a bad input.
    """
    scans, sources, rows, positions = [], [], [], []
    failures = []  # (source, row, position, message)
    for piece in pieces:
        read = read_slice(piece)
        first_row = piece.first_row or 0
        scans.extend(read.scans)
        sources.extend([piece.source] * len(read.rows))
        rows.extend(read.rows)
        positions.extend(position + row - first_row for row in read.rows)
        for row, message in read.failures:
            failures.append((piece.source, row, position if row is None else position + row - first_row, message))
        position += piece.rows
    if len(scans) == 1:
        samples = scans[0]  # the usual task, one slice of a .npy: no copy
    else:
        samples = np.concatenate(scans) if scans else np.empty((0, SAMPLES), dtype=np.float32)
    return results_frame(samples, sources, rows, positions), failures_frame(failures)


def results_frame(samples: np.ndarray, sources: list, rows: list, positions: list) -> pd.DataFrame:
    """The long form of the scans' analysis: source, scan (the row in its input), then
    Analysis.to_pandas()'s columns after its scan."""
    frame = analyze(samples, threads=1).to_pandas()
    scan = frame["scan"].to_numpy()
    frame["scan"] = np.asarray(rows, dtype=np.int64)[scan]
    frame.insert(0, "source", np.asarray(sources, dtype=object)[scan])
    frame.index = pd.Index(np.asarray(positions, dtype=np.int64)[scan], name=INDEX)
    return frame


def failures_frame(failures: list) -> pd.DataFrame:
    """source, scan (the row in its input; <NA> when the whole input failed) and message."""
    sources, rows, positions, messages = zip(*failures) if failures else ((), (), (), ())
    return pd.DataFrame(
        {
            "source": np.asarray(sources, dtype=object),
            "scan": pd.array(rows, dtype="Int64"),
            "message": np.asarray(messages, dtype=object),
        },
        index=pd.Index(np.asarray(positions, dtype=np.int64), name=INDEX),
    )


def results_meta() -> pd.DataFrame:
    return results_frame(np.empty((0, SAMPLES), dtype=np.float32), [], [], [])


def failures_meta() -> pd.DataFrame:
    return failures_frame([])

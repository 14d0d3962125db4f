"""The expected results of a batch, and how batches are computed and compared in the tests."""
import contextlib
import errno
import os
import threading
import time

import dask
import numpy as np
import pandas as pd

import scananalysis


def expected_results(inputs) -> pd.DataFrame:
    """What a batch must give for `inputs`, from scananalysis.analyze in this process. Each input
    is (source, scans of shape (N, 1200)): its scans are rows 0 … N-1 of the file, at the positions
    after the previous input's; or (source, scans, their rows in the file, the file's first position)."""
    frames, position = [], 0
    for source, scans, *placed in inputs:
        rows, first = placed if placed else (np.arange(len(scans)), position)
        frame = scananalysis.analyze(scans, threads=1).to_pandas()
        frame["scan"] = np.asarray(rows, dtype=np.int64)[frame["scan"].to_numpy()]
        frame.insert(0, "source", source)
        frame.index = pd.Index(frame["scan"].to_numpy() + first, name="position")
        frames.append(frame)
        position = first + len(scans)
    return pd.concat(frames)


def failures_table(rows) -> pd.DataFrame:
    """The expected failures: (position, source, scan or None, message)."""
    positions, sources, scans, messages = zip(*rows)
    return pd.DataFrame({"source": np.asarray(sources, dtype=object), "scan": pd.array(scans, dtype="Int64"),
                         "message": np.asarray(messages, dtype=object)},
                        index=pd.Index(np.asarray(positions, dtype=np.int64), name="position"))


def assert_same_results(actual: pd.DataFrame, expected: pd.DataFrame):
    """Every column equal with its dtype, the index too, and area by its bits."""
    pd.testing.assert_frame_equal(actual, expected, check_exact=True)
    np.testing.assert_array_equal(actual["area"].to_numpy().view(np.int32), expected["area"].to_numpy().view(np.int32))


def computed(batch):
    """(results, failures) as pandas, each partition checked against the known divisions."""
    return checked(batch, dask.compute(*batch.results.to_delayed(), *batch.failures.to_delayed()))


def checked(batch, parts):
    """(results, failures) from the computed partitions of both, results' first: each partition
    must lie within its divisions, the same for both frames."""
    assert batch.results.known_divisions and batch.failures.known_divisions
    assert batch.results.divisions == batch.failures.divisions
    divisions = batch.results.divisions
    count = batch.results.npartitions
    for number, part in enumerate(parts):
        index = number % count
        low, high = divisions[index], divisions[index + 1]
        last = index == count - 1
        assert ((part.index >= low) & ((part.index <= high) if last else (part.index < high))).all(), \
            f"partition {index} leaves its divisions [{low}, {high}]"
    results, failures = pd.concat(parts[:count]), pd.concat(parts[count:])
    assert results.index.is_monotonic_increasing and failures.index.is_monotonic_increasing
    return results, failures


def write_text_rows(path, scans, separator=","):
    """One scan per line, each sample as the shortest decimal that reads back as its float32."""
    path.write_text("".join(separator.join(str(value) for value in scan) + "\n" for scan in scans))


def write_scan_file(path, scan):
    """One scan, a number per line."""
    path.write_text("".join(f"{value}\n" for value in scan))


@contextlib.contextmanager
def fifo_fed(paths):
    """While the block runs, whoever opens one of the FIFOs for reading gets a few bytes that are
    not scans, then its end: code that opens a FIFO fails instead of waiting forever."""
    done = threading.Event()

    def feed():
        while not done.is_set():
            for path in paths:
                try:
                    writer = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                except OSError as error:
                    assert error.errno == errno.ENXIO, error  # no reader
                    continue
                with contextlib.suppress(BlockingIOError, BrokenPipeError):
                    os.write(writer, b"not scans")
                os.close(writer)
            time.sleep(0.05)

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    try:
        yield
    finally:
        done.set()
        feeder.join()

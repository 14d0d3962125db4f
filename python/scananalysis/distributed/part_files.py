"""CSV part files, written by the workers: results-NNNNN.csv and failures-NNNNN.csv per task.

Each part is written under a temporary name and renamed, so a part file is always whole,
even when its worker was lost while writing and the task ran again elsewhere.
"""
import contextlib
import glob
import os
import uuid
from dataclasses import dataclass

import dask
import pandas as pd

from .._files import decimals_to_float32
from .partitions import INDEX, failures_meta, results_meta

RESULTS = "results"
FAILURES = "failures"
# Created with O_EXCL by the run that writes into a folder, removed when it ends: a second run
# into the same folder is refused at once, not after it has sized its inputs.
LOCK = ".scananalysis-writing"
# Failure messages a write task hands back for the summary; the rest stay in the files.
MESSAGES_RETURNED = 20


def claim_directory(directory: str):
    """Creates the directory and its lock; refuses one that another run writes into, or that
    already holds part files (they would mix with the new). Returns None, or the refusal as a
    message: a task that raised would have its worker log it as a failed computation."""
    try:
        os.makedirs(directory, exist_ok=True)
        lock = os.path.join(directory, LOCK)
        try:
            os.close(os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))
        except FileExistsError:
            return (f"{directory} is being written by another run (it holds {LOCK}; remove that file"
                    " if no run writes there)")
    except OSError as error:
        return str(error)
    earlier = _part_files(directory)
    if earlier:
        os.remove(lock)
        return f"{directory} already holds part files ({os.path.basename(earlier[0])}, …); choose an empty or new folder"
    return None


def release_directory(directory: str):
    """Removes the temporary files of writes that were cut off (a lost worker's), then the lock.
    A write still running may rename its file away meanwhile (an interrupted run)."""
    for path in glob.glob(os.path.join(glob.escape(directory), ".*.csv.*.tmp")):
        with contextlib.suppress(FileNotFoundError):
            os.remove(path)
    os.remove(os.path.join(directory, LOCK))


def _part_files(directory: str) -> list:
    return sorted(glob.glob(os.path.join(glob.escape(directory), f"{RESULTS}-*.csv"))
                  + glob.glob(os.path.join(glob.escape(directory), f"{FAILURES}-*.csv")))


@dataclass(frozen=True)
class Written:
    """What writes computed to: result rows, failed scans, inputs that could not be read at all
    (failures without a scan), and the first failure messages."""

    results: int
    failed_scans: int
    unreadable: int
    messages: list

    def plus(self, other: "Written") -> "Written":
        return Written(self.results + other.results, self.failed_scans + other.failed_scans,
                       self.unreadable + other.unreadable,
                       self.messages + other.messages[: MESSAGES_RETURNED - len(self.messages)])


def writes(batch, directory: str) -> list:
    """One delayed write per task; each computes to its Written."""
    width = max(5, len(str(len(batch.tasks) - 1)))
    return [
        dask.delayed(write_part, pure=False)(outcome, directory, f"{index:0{width}d}")
        for index, outcome in enumerate(batch.tasks)
    ]


def write_part(outcome: tuple, directory: str, number: str) -> Written:
    results, failures = outcome
    _write_whole(results, os.path.join(directory, f"{RESULTS}-{number}.csv"))
    _write_whole(failures, os.path.join(directory, f"{FAILURES}-{number}.csv"))
    unreadable = int(failures["scan"].isna().sum())
    return Written(len(results), len(failures) - unreadable, unreadable,
                   failures["message"].head(MESSAGES_RETURNED).tolist())


def _write_whole(frame, path: str):
    folder, name = os.path.split(path)
    temporary = os.path.join(folder, f".{name}.{uuid.uuid4().hex}.tmp")
    frame.to_csv(temporary)
    os.replace(temporary, path)


def read_parts(directory: str) -> "tuple[pd.DataFrame, pd.DataFrame]":
    """The part files in `directory` read back as (results, failures), as Batch.results and
    Batch.failures compute: the same columns and dtypes (int32 centres and positions, float32
    areas, bit for bit; an Int64 failure scan, <NA> where a whole input failed), indexed by
    position, the parts in task order.
    """
    return _read_parts(directory, RESULTS, results_meta()), _read_parts(directory, FAILURES, failures_meta())


def _read_parts(directory: str, kind: str, meta: pd.DataFrame) -> pd.DataFrame:
    # Areas as text, rounded once to float32; text columns never read as NaN ("NA" stays a word).
    types = {INDEX: meta.index.dtype, **{name: str if name == "area" else dtype for name, dtype in meta.dtypes.items()}}
    paths = sorted(glob.glob(os.path.join(glob.escape(directory), f"{kind}-*.csv")))
    frames = [pd.read_csv(path, dtype=types, keep_default_na=False, na_values={"scan": [""]}) for path in paths]
    if not frames:
        return meta
    frame = pd.concat(frames, ignore_index=True)
    if "area" in frame:
        frame["area"] = decimals_to_float32(frame["area"].tolist())
    return frame.set_index(INDEX)

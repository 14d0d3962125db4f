"""analyze_files and its result, Batch."""
import os
import uuid
from dataclasses import dataclass

import dask
import dask.dataframe as dd

from . import partitions, planning
from .._arguments import positive_int
from .slices import FailedInput, input_of


@dataclass(frozen=True, eq=False)
class Batch:
    """The lazy outcome of analyze_files: nothing is analysed until it is computed.

    results:  dask DataFrame, one row per scan and window in input order: source (the path
              as given), scan (the row within its file, from 0), then the columns of
              Analysis.to_pandas() after its scan: centre, found, peakPos, peakStartPos,
              peakEndPos, area.
    failures: dask DataFrame of source, scan (Int64; <NA> when the whole input could not be
              read) and message (the file, the line where there is one, and what is wrong).
    scans:    the scans of every input that could be sized, failed ones included.
    unreadable: the inputs that could not be read at all (missing, not a scan file, a bad header):
              their scans are unknown and not counted in scans; each is one failure without a
              scan, and takes one position.
    tasks:    one dask.delayed per task: the pandas pair (results, failures) that the frames'
              partitions are taken from; for work on both at once without the frames' own steps.

    Both frames are indexed by `position`, the scan's place in the batch (0 … scans +
    unreadable - 1), and have the same known divisions, one partition per task. A task makes both partitions, so
    compute them together (dask.compute(batch.results, batch.failures)) to read every slice once.
    """

    results: dd.DataFrame
    failures: dd.DataFrame
    scans: int
    unreadable: int
    tasks: list

    def __repr__(self) -> str:
        unreadable = f" and {self.unreadable} unreadable inputs" if self.unreadable else ""
        return f"<Batch of {self.scans} scans{unreadable} in {self.results.npartitions} tasks>"


def analyze_files(paths, *, rows=False, rows_per_task=8192, client=None) -> Batch:
    """Analyses stored scans with Dask, bit for bit as scananalysis.analyze does.

    paths: a path or a sequence of paths (str or os.PathLike). Files ending in .npy hold
    <f4 or <f8 arrays of shape (1200,) or (N, 1200). An HDF5 dataset is named as
    FILE::/path/to/dataset, a Zarr array as its store's path (ending in .zarr) or as
    STORE::array within a group; such an array holds any real dtype, of shape (1200,) or
    (N, 1200), converted as np.asarray(..., dtype=np.float32) converts it. A name holding "::"
    that is an existing file (run::2.txt) is read as that file. Any other file is in
    the command-line tool's text format: one scan of 1200 numbers, or with rows=True one scan
    per line. Relative paths are made absolute here; the workers must see the same files.

    Each task reads its own slice of at most rows_per_task scans by path and row range (small
    inputs share a task), so no scan data passes through the scheduler and a lost task is
    recomputed from its path. The inputs are sized first, by dask.delayed tasks (a .npy header,
    an archive's metadata, or the rows of a text file); the rest is lazy. The files must not
    change until the batch has been computed.

    A bad input (missing file or dataset, unreadable header, another shape or dtype, truncated
    or damaged data, a bad row) never raises: it becomes rows of Batch.failures and the other
    scans are analysed.

    client: a distributed.Client to size the inputs on. Without one they are sized by
    dask.compute on the current scheduler (a default distributed client, or
    dask.config.set(scheduler="threads") or "sync"). The returned frames are computed by
    whichever scheduler computes them.

    Raises TypeError or ValueError for wrong arguments.
    """
    return analyze_inputs(paths, rows=rows, rows_per_task=rows_per_task, client=client, watch=lambda futures: None)


def analyze_inputs(paths, *, rows, rows_per_task, client, watch) -> Batch:
    """analyze_files, with watch(futures) called on the sizing tasks when client is given (a progress bar)."""
    rows = _flag("rows", rows)
    rows_per_task = positive_int("rows_per_task", rows_per_task)
    inputs = [input_of(path, rows) for path in _path_list(paths)]
    slices = planning.size_inputs(inputs, rows_per_task, client, watch)
    unreadable = sum(isinstance(piece, FailedInput) for pieces in slices for piece in pieces)
    tasks = planning.pack(slices, rows_per_task, planning.worker_threads(client))
    batch = uuid.uuid4().hex
    outcomes = [
        dask.delayed(partitions.analyze_task, nout=2)(
            task.position, task.pieces, dask_key_name=f"scananalysis-{batch}-{index}"
        )
        for index, task in enumerate(tasks)
    ]
    divisions = planning.divisions(tasks)
    results = dd.from_delayed([outcome[0] for outcome in outcomes], meta=partitions.results_meta(),
                              divisions=divisions, prefix="scananalysis-results", verify_meta=False)
    failures = dd.from_delayed([outcome[1] for outcome in outcomes], meta=partitions.failures_meta(),
                               divisions=divisions, prefix="scananalysis-failures", verify_meta=False)
    return Batch(results, failures, divisions[-1] + 1 - unreadable, unreadable, outcomes)


def _path_list(paths) -> list:
    if isinstance(paths, (str, os.PathLike)):
        return [paths]
    if isinstance(paths, bytes):
        raise TypeError("paths must be str or os.PathLike, not bytes")
    try:
        listed = list(paths)
    except TypeError:
        raise TypeError(f"paths must be a path or a sequence of paths, not {type(paths).__name__}") from None
    if not listed:
        raise ValueError("paths is empty: name at least one input")
    return listed


def _flag(name: str, value) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be True or False, not {value!r}")
    return value

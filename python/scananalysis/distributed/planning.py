"""From inputs to tasks: size the inputs on the workers, then pack their slices into tasks."""
import os
from dataclasses import dataclass

import dask

from .slices import FailedInput, ScanFile, TextRowsSlice, needs_sizing, sizes_of, slices_of

# .npy headers and archive metadata are quick to read: one task sizes this many files. A text file with one scan per
# line is read through to find its rows, so it is sized by a task of its own.
NPY_FILES_PER_SIZING_TASK = 64
# What a task spends on a slice, in the time one .npy scan takes (read and analysed): a text scan
# is parsed number by number, and each file costs an open. Measured with the driver's readers;
# only the ratios matter.
TEXT_SCAN_COST = 40
FILE_COST = 5
# Tasks per worker thread when the batch is small: a slow or lost worker then delays a share of it.
TASKS_PER_THREAD = 4


@dataclass(frozen=True)
class Task:
    """The slices one task reads; position is the batch position of the first slice's first row."""

    position: int
    pieces: tuple

    @property
    def rows(self) -> int:
        return sum(piece.rows for piece in self.pieces)


def size_inputs(inputs: list, rows_per_task: int, client, watch) -> list:
    """The slices of each input, in input order. Inputs that need reading are sized by
    dask.delayed tasks: on `client` when one is given (watch(futures) is called on its futures
    before waiting for them), otherwise by dask.compute on the current scheduler."""
    groups = _sizing_groups([index for index, item in enumerate(inputs) if needs_sizing(item)], inputs)
    tasks = [dask.delayed(sizes_of, pure=False)([inputs[i] for i in group], rows_per_task) for group in groups]
    if client is not None and tasks:
        futures = client.compute(tasks)
        watch(futures)
        computed = client.gather(futures)
    else:
        computed = dask.compute(*tasks)
    sized = {}
    for group, sizes in zip(groups, computed):
        sized.update(zip(group, sizes))
    return [sized[i] if i in sized else slices_of(item, rows_per_task) for i, item in enumerate(inputs)]


def pack(slices_per_input: list, rows_per_task: int, threads: int) -> list:
    """Consecutive slices, in input order, packed into tasks of at most rows_per_task rows.

    A large input's slices fill tasks of their own; small inputs (one-scan files above all)
    share tasks, so that the scheduler's cost per task is spread over many scans. No task costs
    more than a 1/(threads * TASKS_PER_THREAD) share of the batch, so every thread gets work.
    """
    slices = [piece for pieces in slices_per_input for piece in pieces]
    most = max(1, sum(map(slice_cost, slices)) // (threads * TASKS_PER_THREAD))
    tasks, pieces, rows, cost, position = [], [], 0, 0, 0
    for piece in slices:
        if pieces and (rows + piece.rows > rows_per_task or cost + slice_cost(piece) > most):
            tasks.append(Task(position, tuple(pieces)))
            position += rows
            pieces, rows, cost = [], 0, 0
        pieces.append(piece)
        rows += piece.rows
        cost += slice_cost(piece)
    if pieces:
        tasks.append(Task(position, tuple(pieces)))
    return tasks


def slice_cost(piece) -> int:
    """What reading and analysing the slice costs, in .npy scans."""
    if isinstance(piece, FailedInput):
        return 1
    return FILE_COST + piece.rows * (TEXT_SCAN_COST if isinstance(piece, (TextRowsSlice, ScanFile)) else 1)


def worker_threads(client) -> int:
    """The threads that will run the tasks: the client's workers', else those of the current
    scheduler (a default distributed client's, or dask's local pool)."""
    if client is None:
        try:
            import distributed

            client = distributed.default_client()
        except (ImportError, ValueError):
            return max(1, int(dask.config.get("num_workers", None) or os.cpu_count() or 1))
    return max(1, sum(client.nthreads().values()))


def divisions(tasks: list) -> tuple:
    """The positions each task starts at, and the last position of the batch."""
    last = tasks[-1]
    return tuple(task.position for task in tasks) + (last.position + last.rows - 1,)


def _sizing_groups(indices: list, inputs: list) -> list:
    groups, npy = [], []
    for index in indices:
        if inputs[index].kind in ("npy", "archive"):
            npy.append(index)
            if len(npy) == NPY_FILES_PER_SIZING_TASK:
                groups.append(npy)
                npy = []
        else:
            groups.append([index])
    if npy:
        groups.append(npy)
    return groups

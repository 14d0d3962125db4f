"""The slices of the inputs that tasks read: plain records naming a file and a row range.

A slice holds where its rows are, never the rows, so the scheduler can run or rerun
its task anywhere. Sizing an input (reading a .npy header, finding the rows of a
text file) runs on a worker: the client need not see the files.
"""
import os
from dataclasses import dataclass
from typing import Optional, Union

from .. import _files
from . import archive_scans
from .regular_files import NotARegularFile, open_regular


@dataclass(frozen=True)
class Input:
    source: str  # the path as given, named in the results
    path: str  # the absolute path, read on the workers
    kind: str  # "npy", "archive" (HDF5 or Zarr), "text" (one scan per file) or "text-rows" (one scan per line)
    # For a name holding "::": the input it is when a file of that whole name (absolute) exists.
    as_file: Optional["Input"] = None
    whole_path: str = ""


@dataclass(frozen=True)
class NpySlice:
    source: str
    path: str
    layout: _files.NpyLayout
    first_row: int
    rows: int


@dataclass(frozen=True)
class TextRowsSlice:
    source: str
    path: str
    offset: int  # of the line holding first_row
    line: int  # its line number
    first_row: int
    rows: int


@dataclass(frozen=True)
class ScanFile:
    source: str
    path: str
    first_row: int = 0
    rows: int = 1


@dataclass(frozen=True)
class FailedInput:
    """An input that could not be sized; it takes one position in the batch."""

    source: str
    message: str
    first_row: Optional[int] = None
    rows: int = 1


Slice = Union[NpySlice, archive_scans.ArchiveSlice, TextRowsSlice, ScanFile, FailedInput]


def input_of(path, rows: bool) -> Input:
    source = os.fspath(path)
    if not isinstance(source, str):
        raise TypeError(f"paths must be str or os.PathLike of str, not {type(source).__name__}")
    whole = _whole_name_input(source, rows)
    if archive_scans.SEPARATOR not in source:
        return whole
    path, name = archive_scans.split(source)
    return Input(source, os.path.abspath(path) + archive_scans.SEPARATOR + name, "archive", whole,
                 os.path.abspath(source))


def _whole_name_input(source: str, rows: bool) -> Input:
    """The input as its name says without taking "::" for a dataset's name: by its suffix."""
    if _files.is_npy(source):
        return Input(source, os.path.abspath(source), "npy")
    if archive_scans.has_archive_suffix(source):  # a bare store, or an HDF5 file that names no dataset
        return Input(source, os.path.abspath(source) + archive_scans.SEPARATOR, "archive")
    return Input(source, os.path.abspath(source), "text-rows" if rows else "text")


def needs_sizing(item: Input) -> bool:
    return item.kind != "text"


def slices_of(item: Input, rows_per_task: int) -> list:
    """The input cut into slices of at most rows_per_task rows; one FailedInput if it cannot be read."""
    if item.as_file is not None and os.path.lexists(item.whole_path):
        return slices_of(item.as_file, rows_per_task)  # a file named with "::" is that file
    if item.kind == "text":
        return [ScanFile(item.source, item.path)]
    if item.kind == "archive":
        try:
            return archive_scans.slices(item.source, *archive_scans.split(item.path), rows_per_task)
        except ValueError as error:
            return [FailedInput(item.source, str(error))]
    try:
        with open_regular(item.path) as stream:
            if item.kind == "npy":
                return _npy_slices(item, stream, rows_per_task)
            return _text_row_slices(item, stream, rows_per_task)
    except OSError as error:
        return [FailedInput(item.source, f"{item.source}: {describe(error)}")]
    except ValueError as error:
        return [FailedInput(item.source, str(error))]


def sizes_of(items: list, rows_per_task: int) -> list:
    """slices_of for each input: one task sizes several."""
    return [slices_of(item, rows_per_task) for item in items]


def describe(error: OSError) -> str:
    if isinstance(error, FileNotFoundError):
        return "no such file"
    if isinstance(error, PermissionError):
        return "permission denied"
    if isinstance(error, IsADirectoryError):
        return "is a directory, not a scan file"
    if isinstance(error, NotARegularFile):
        return str(error)
    return error.strerror or str(error)


def _npy_slices(item: Input, stream, rows_per_task: int) -> list:
    try:
        layout = _files.npy_layout(stream)
    except ValueError as error:
        raise ValueError(_files.labelled(item.source, 0, str(error))) from None
    return [
        NpySlice(item.source, item.path, layout, first, min(rows_per_task, layout.scans - first))
        for first in range(0, layout.scans, rows_per_task)
    ]


def _text_row_slices(item: Input, stream, rows_per_task: int) -> list:
    rows, marks = _files.text_row_starts(stream, rows_per_task)
    if rows == 0:
        raise ValueError(_files.labelled(item.source, 0, _files.NO_ROWS_MESSAGE))
    return [
        TextRowsSlice(item.source, item.path, offset, line, k * rows_per_task, min(rows_per_task, rows - k * rows_per_task))
        for k, (offset, line) in enumerate(marks)
    ]

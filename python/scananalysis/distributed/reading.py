"""A task's reading of its slices: the scans that could be read, and a message for every row that could not."""
from dataclasses import dataclass, field

import numpy as np

from .. import _files
from . import archive_scans
from .regular_files import open_regular
from .slices import FailedInput, NpySlice, ScanFile, TextRowsSlice, describe

from .._scans import SCAN_SAMPLES as SAMPLES


@dataclass
class SliceRead:
    """scans[i] is row rows[i] of its input; failures are (row or None, message)."""

    scans: list = field(default_factory=list)  # float32 arrays of shape (k, 1200)
    rows: list = field(default_factory=list)
    failures: list = field(default_factory=list)


def read_slice(piece) -> SliceRead:
    """Never raises for a bad input: every row of the slice ends in scans or in failures."""
    read = SliceRead()
    if isinstance(piece, FailedInput):
        read.failures.append((None, piece.message))
        return read
    if isinstance(piece, archive_scans.ArchiveSlice):
        blocks, read.failures = archive_scans.read_rows(piece)
        for first_row, scans in blocks:
            _add_scans(read, scans, first_row)
        return read
    try:
        with open_regular(piece.path) as stream:
            _READERS[type(piece)](stream, piece, read)
    except OSError as error:
        _fail_rest(read, piece, f"{piece.source}: {describe(error)}")
    return read


def _read_npy(stream, piece: NpySlice, read: SliceRead):
    _add_scans(read, _files.npy_rows(stream, piece.layout, piece.first_row, piece.rows), piece.first_row)
    _fail_rest(read, piece, f"{piece.source}: the file ended before this scan; it was cut short after it was sized")


def _read_scan_file(stream, piece: ScanFile, read: SliceRead):
    samples, failure = _files.scan_file(stream)
    if failure is not None:
        read.failures.append((0, _files.labelled(piece.source, *failure)))
        return
    _add_scans(read, samples.reshape(1, SAMPLES), 0)


def _read_text_rows(stream, piece: TextRowsSlice, read: SliceRead):
    stream.seek(piece.offset)
    scans, failures = _files.text_rows(stream, piece.offset, piece.line, piece.rows)
    failed = {row for row, _, _ in failures}
    read_rows = len(scans) + len(failures)
    if len(scans):
        read.scans.append(scans)
    read.rows.extend(piece.first_row + row for row in range(read_rows) if row not in failed)
    read.failures.extend((piece.first_row + row, _files.labelled(piece.source, line, message)) for row, line, message in failures)
    _fail_rest(read, piece, f"{piece.source}: the file ended before this row; it was changed after it was sized")


def _add_scans(read: SliceRead, scans: np.ndarray, first_row: int):
    read.scans.append(scans)
    read.rows.extend(range(first_row, first_row + len(scans)))


def _fail_rest(read: SliceRead, piece, message: str):
    """A failure for each row of the slice that has no outcome yet."""
    done = len(read.rows) + len(read.failures)
    for row in range(piece.first_row + done, piece.first_row + piece.rows):
        read.failures.append((row, message))


_READERS = {NpySlice: _read_npy, ScanFile: _read_scan_file, TextRowsSlice: _read_text_rows}

"""Stored scans read through the extension's reader (scan-files), exactly as the command-line
tool reads them: its two text formats (a scan file, or one scan per line) and .npy files of
<f4 or <f8 values, shape (1200,) or (N, 1200), C order. Files of rows and .npy files are read
and parsed by the extension on native threads (scan-files' row pipeline); for the sizing of
files and for scan files Python moves the bytes, a block at a time. Memory stays bounded
whatever the file holds, but for the scans returned.
"""
import os
from dataclasses import dataclass

import numpy as np

from . import _core
from ._arguments import positive_int

SAMPLES = _core.SCAN_SAMPLES
NO_ROWS_MESSAGE = _core.NO_ROWS_MESSAGE
_BLOCK_BYTES = 1 << 20


@dataclass(frozen=True)
class NpyLayout:
    """Where the scans of a .npy file are: `rows` rows of 1200 values from byte `data_offset`;
    rows is -1 for the one scan of shape (1200,)."""

    doubles: bool
    rows: int
    data_offset: int

    @property
    def scans(self) -> int:
        return 1 if self.rows < 0 else self.rows

    @property
    def row_bytes(self) -> int:
        return SAMPLES * (8 if self.doubles else 4)


def is_npy(path: str) -> bool:
    return path.lower().endswith(".npy")


def labelled(source: str, line: int, message: str) -> str:
    """A message as the tool words it: FILE:LINE: MESSAGE, or FILE: MESSAGE for the file as a whole."""
    return f"{source}:{line}: {message}" if line else f"{source}: {message}"


def npy_layout(stream) -> NpyLayout:
    """The layout from the header and the file's size; ValueError with the tool's message."""
    prefix = stream.read(_core.NPY_HEADER_READ_BYTES)
    doubles, rows, data_offset = _core.npy_header(prefix, os.fstat(stream.fileno()).st_size)
    return NpyLayout(doubles, rows, data_offset)


def npy_rows(stream, layout: NpyLayout, first_row: int, count: int, threads=1) -> np.ndarray:
    """Rows first_row … first_row + count - 1 as float32 (k, 1200), read on `threads` threads (None:
    the usable CPUs); fewer when the file ends before them."""
    return _core.read_npy_rows(stream.fileno(), layout.doubles, layout.data_offset, first_row, count, threads)


def _blocks(stream):
    buffer = bytearray(_BLOCK_BYTES)
    view = memoryview(buffer)
    while True:
        got = stream.readinto(buffer)
        if not got:
            return
        yield view[:got]


def text_row_starts(stream, every: int) -> tuple:
    """(rows, [(offset, line), …]): the rows of a file of rows, and where rows 0, every, 2·every, … start."""
    index = _core.TextRowIndex(every)
    for block in _blocks(stream):
        index.feed(block)
    return index.finish()


def text_rows(stream, offset: int, line: int, count: int, threads=1) -> tuple:
    """Up to count rows from the row starting at (offset, line), read on `threads` threads (None: the
    usable CPUs): (scans float32 (k, 1200), [(row, line, message), …]); rows count from 0, failed
    ones included. A regular file is read at offsets; anything else as a stream from its position."""
    return _core.read_text_rows(stream.fileno(), offset, line, count, threads)


def scan_file(stream) -> tuple:
    """The one scan of a scan file: (samples (1200,) float32, None) or (None, (line, message))."""
    reader = _core.TextScan()
    for block in _blocks(stream):
        if not reader.feed(block):
            break
    return reader.finish()


_NON_FINITE = {"nan": np.nan, "inf": np.inf, "+inf": np.inf, "-inf": -np.inf}


def decimals_to_float32(tokens) -> np.ndarray:
    """float32 of decimal strings, correctly rounded once from the exact decimal as the tool's
    reader rounds them (±inf beyond the float range); also nan, inf and -inf as pandas writes them.
    ValueError for anything else."""
    tokens = [str(token) for token in tokens]
    special = {index: _NON_FINITE[token.lower()] for index, token in enumerate(tokens) if token.lower() in _NON_FINITE}
    values = _core.decimals_to_float32(["0" if index in special else token for index, token in enumerate(tokens)])
    for index, value in special.items():
        values[index] = value
    return values


def read_scans(path, *, rows=False, threads=None) -> tuple:
    """The scans of one stored file, read exactly as the command-line tool reads it.

    path: a .npy file (<f4 or <f8, shape (1200,) or (N, 1200), C order), or a text file in the
    tool's format: one scan of 1200 numbers, or with rows=True one scan per line.
    threads: how many native threads read and parse a .npy file or a file of rows (None: the
    usable CPUs); the scans and failures are the same for any count. The GIL is released meanwhile.
    Returns (scans, failures): scans float32 of shape (N, 1200) in file order, and a message
    for each scan (or the whole file) that could not be read, naming the file and the line as
    the tool does. A bad row never hides the others. OSError (FileNotFoundError, PermissionError,
    IsADirectoryError) when the file cannot be opened, as open() raises it.
    """
    source = os.fspath(path)
    if not isinstance(source, str):
        raise TypeError(f"path must be str or os.PathLike of str, not {type(source).__name__}")
    if not isinstance(rows, bool):
        raise TypeError(f"rows must be True or False, not {rows!r}")
    if threads is not None:
        threads = positive_int("threads", threads, "an int or None")
    with open(source, "rb") as stream:
        if is_npy(source):
            try:
                layout = npy_layout(stream)
            except ValueError as error:
                return np.empty((0, SAMPLES), dtype=np.float32), [labelled(source, 0, str(error))]
            return npy_rows(stream, layout, 0, layout.scans, threads), []
        if not rows:
            samples, failure = scan_file(stream)
            if failure is not None:
                return np.empty((0, SAMPLES), dtype=np.float32), [labelled(source, *failure)]
            return samples.reshape(1, SAMPLES), []
        scans, failures = text_rows(stream, 0, 1, 2**62, threads)
        messages = [labelled(source, line, message) for _, line, message in failures]
        if len(scans) == 0 and not failures:
            messages.append(labelled(source, 0, NO_ROWS_MESSAGE))
        return scans, messages

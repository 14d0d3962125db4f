"""The layout an archive's metadata claims, checked before any task is planned from it: the shape
and the chunks are sizes, one row of storage chunks fits a task's memory, and most of the
chunks are stored, so a few bytes of metadata cannot stand for an unbounded batch.

Each check raises ValueError naming the input and what is wrong.
"""
import math
import numbers
import os
import re

import numpy as np

from .._scans import SCAN_SAMPLES as SAMPLES

# The most bytes a task decodes for one row of storage chunks (the chunks that hold the same
# rows, across every sample), each value counted at least as a float32, the task's copy of it.
MAX_CHUNK_ROW_BYTES = 256 << 20
# The share of an array's chunks that may be missing (read as its fill value, as Zarr and HDF5
# define it) before the array is refused: beyond it the metadata, not the data, sizes the batch.
MAX_MISSING_CHUNK_SHARE = 0.5


def check_sizes(source: str, shape, chunks) -> None:
    """shape: whole numbers of at least 0; chunks (None when the array is not chunked): one whole
    number of at least 1 per dimension."""
    if not _whole_numbers(shape) or any(size < 0 for size in shape):
        raise ValueError(f"{source}: the array's shape {_shown(shape)} is not a list of sizes (whole numbers of"
                         " at least 0)")
    if chunks is None:
        return
    if not _whole_numbers(chunks) or len(chunks) != len(shape) or any(size < 1 for size in chunks):
        raise ValueError(f"{source}: the array's chunks {_shown(chunks)} do not fit its shape {_shown(shape)};"
                         " expected a whole number of at least 1 for each dimension")


def chunk_rows(source: str, shape: tuple, chunks, itemsize: int) -> int:
    """The rows of scans in one row of storage chunks (1 for an array that is not chunked, or of
    one scan); ValueError when decoding such a row would take more than MAX_CHUNK_ROW_BYTES."""
    if chunks is None:
        return 1
    rows = chunks[0] if len(shape) == 2 else 1
    sample_chunk = chunks[-1]
    decoded = rows * math.ceil(SAMPLES / sample_chunk) * sample_chunk * max(itemsize, 4)
    if decoded > MAX_CHUNK_ROW_BYTES:
        most = MAX_CHUNK_ROW_BYTES // (math.ceil(SAMPLES / sample_chunk) * sample_chunk * max(itemsize, 4))
        hint = f"store it in chunks of at most {most} rows" if most and len(shape) == 2 else \
            f"store it in chunks of at most {SAMPLES} samples"
        raise ValueError(f"{source}: a storage chunk of shape {tuple(chunks)} takes {_megabytes(decoded)} decoded"
                         f" per row of chunks, more than the {_megabytes(MAX_CHUNK_ROW_BYTES)} a task decodes at"
                         f" once; {hint}")
    return rows


def check_stored_share(source: str, shape: tuple, chunks: tuple, stored) -> None:
    """stored: how many of the array's chunks have data in the file or store (None: not known)."""
    if stored is None or math.prod(shape) == 0:
        return
    total = math.prod(math.ceil(size / chunk) for size, chunk in zip(shape, chunks))
    missing = total - min(stored, total)
    if missing > MAX_MISSING_CHUNK_SHARE * total:
        raise ValueError(f"{source}: {missing} of its {total} storage chunks hold no data (they would read as the"
                         f" fill value); at most {MAX_MISSING_CHUNK_SHARE:.0%} may be missing")


def stored_zarr_chunks(directory: str, ndim: int, separator: str) -> int:
    """The chunk files of the Zarr array stored in `directory` (keys "i.j" or nested "i/j")."""
    if separator == "/":
        count = 0
        for _, folders, files in os.walk(directory):
            folders[:] = [name for name in folders if name.isdigit()]
            count += sum(name.isdigit() for name in files)
        return count
    key = re.compile(r"\.".join([r"\d+"] * max(ndim, 1)))
    with os.scandir(directory) as entries:
        return sum(1 for entry in entries if key.fullmatch(entry.name))


def stored_hdf5_chunks(dataset) -> int:
    """The chunks of an h5py dataset with storage allocated; a contiguous one counts as one chunk."""
    if dataset.chunks is None:
        return 1 if dataset.id.get_storage_size() or dataset.size == 0 else 0
    return dataset.id.get_num_chunks()


def _whole_numbers(values) -> bool:
    try:
        return all(isinstance(value, numbers.Integral) and not isinstance(value, (bool, np.bool_)) for value in values)
    except TypeError:
        return False


def _shown(values) -> str:
    try:
        return "(" + ", ".join(map(str, values)) + ("," if len(values) == 1 else "") + ")"
    except TypeError:
        return repr(values)


def _megabytes(count: int) -> str:
    return f"{count / (1 << 20):.0f} MB" if count >= 1 << 20 else f"{count} bytes"

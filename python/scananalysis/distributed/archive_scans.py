"""Scans in HDF5 datasets and Zarr arrays: sized from the array's metadata, and each slice read by its
own task, which opens the file itself and reads only its row range.

An input names its array as ``FILE::/path/to/dataset`` (HDF5, h5py) or ``STORE::array`` (an array in
a Zarr group), or as a bare Zarr store whose root is the array. A directory is read as a Zarr
store, any other file as HDF5. The array holds real numbers of any dtype, of shape (1200,) or
(N, 1200); its rows are read in their stored dtype and converted as np.asarray(..., dtype=np.float32)
converts them.
"""
import functools
import json
import mmap
import os
import stat
from dataclasses import dataclass

import numpy as np

from .._scans import _REAL_KINDS, SCAN_SAMPLES as SAMPLES
from . import archive_layout
from .regular_files import NotARegularFile, file_mode

SEPARATOR = "::"
# Zarr chunk files from this size on are decoded straight from a read-only memory map of the file.
MAPPED_BYTES = 1 << 20
# A Blosc frame's header: version, format, flags, type size, then uncompressed, block and frame sizes.
_BLOSC_HEADER_BYTES = 16
# Names that mark an input as an archive without a "::": HDF5 (NeXus included) and Zarr stores.
SUFFIXES = (".h5", ".hdf5", ".hdf", ".he5", ".nxs", ".nx5", ".zarr")


@dataclass(frozen=True)
class ArchiveSlice:
    """Rows first_row … first_row + rows - 1 of the array `name` in the file or store `path`."""

    source: str
    path: str
    name: str  # the dataset's path in the file; "" for the root of a Zarr store
    first_row: int
    rows: int


def has_archive_suffix(source: str) -> bool:
    return source.lower().rstrip("/").endswith(SUFFIXES)


def split(source: str) -> tuple:
    """(file or store, array name) of an input as given; the name is "" when there is none."""
    path, separator, name = source.rpartition(SEPARATOR)
    return (path, name) if separator else (source, "")


def slices(source: str, path: str, name: str, rows_per_task: int) -> list:
    """The array cut into slices of whole rows of storage chunks, as many as fit in rows_per_task
    rows (at least one), so that no chunk is decoded by two tasks. Raises ValueError with a
    message naming the input when it cannot be read as scans, or when its chunks are too large
    or mostly missing (archive_layout)."""
    try:
        with _opened(source, path, name) as array:
            rows, step = _scan_rows(source, array)
            archive_layout.check_stored_share(source, tuple(array.shape), array.chunks or tuple(array.shape),
                                              _stored_chunks(array, path, name))
    except Exception as error:  # whatever the archive library raises for a damaged file
        raise ValueError(_message(source, error)) from None
    per_slice = max(step, rows_per_task - rows_per_task % step)
    return [ArchiveSlice(source, path, name, first, min(per_slice, rows - first))
            for first in range(0, rows, per_slice)]


def read_rows(piece: ArchiveSlice) -> tuple:
    """([(first row, float32 scans of shape (k, 1200)), …], [(row, message), …]) for the slice's rows, in
    row order. Never raises: a slice that cannot be read whole is read a storage chunk at a time, and
    only the rows of the chunks that fail become failures."""
    try:
        with _opened(piece.source, piece.path, piece.name) as array:
            _scan_rows(piece.source, array)  # the file may have been replaced since it was sized
            return _read_blocks(piece, array)
    except Exception as error:  # whatever the archive library raises for a damaged file
        message = _message(piece.source, error)
        return [], [(row, message) for row in range(piece.first_row, piece.first_row + piece.rows)]


def _read_blocks(piece: ArchiveSlice, array) -> tuple:
    end = piece.first_row + piece.rows
    try:
        return [(piece.first_row, _rows(array, piece.first_row, end))], []
    except Exception:  # a damaged chunk: read the others
        pass
    step = (array.chunks or (1,))[0] if array.ndim == 2 else 1
    blocks, failures = [], []
    for first in range(piece.first_row - piece.first_row % step, end, step):
        low, high = max(first, piece.first_row), min(first + step, end)
        try:
            blocks.append((low, _rows(array, low, high)))
        except Exception as error:
            message = f"{piece.source}: rows {low}–{high - 1} cannot be read: {_words(error)}"
            failures.extend((row, message) for row in range(low, high))
    return blocks, failures


def _rows(array, first: int, end: int) -> np.ndarray:
    """Rows first … end - 1 as float32, read into an array of the stored dtype first: h5py's
    read_direct and zarr's out= fill it in place, several times faster than slicing."""
    if array.ndim == 1:
        first, end = 0, 1
    stored = np.empty((end - first, SAMPLES), dtype=array.dtype)
    selection = np.s_[first:end] if array.ndim == 2 else np.s_[:]
    target = stored if array.ndim == 2 else stored[0]
    if hasattr(array, "read_direct"):  # h5py
        array.read_direct(target, selection)
    else:
        array.get_basic_selection(selection, out=target)
    return np.asarray(stored, dtype=np.float32)


def _scan_rows(source: str, array) -> tuple:
    """(the number of scans the array holds, the rows of one row of its storage chunks);
    ValueError naming what is wrong with it."""
    shape, dtype = tuple(array.shape), np.dtype(array.dtype)
    archive_layout.check_sizes(source, shape, array.chunks)
    if dtype.kind not in _REAL_KINDS:
        raise ValueError(f"{source}: holds values of dtype {dtype.str}; expected real numbers")
    if len(shape) not in (1, 2) or shape[-1] != SAMPLES:
        raise ValueError(f"{source}: holds an array of shape {shape}; expected ({SAMPLES},) or (N, {SAMPLES})")
    rows = 1 if len(shape) == 1 else shape[0]
    if rows == 0:
        raise ValueError(f"{source}: holds no scans")
    return rows, archive_layout.chunk_rows(source, shape, array.chunks, dtype.itemsize)


def _stored_chunks(array, path: str, name: str):
    """How many of the array's chunks are stored; None when that is not known."""
    if hasattr(array, "read_direct"):  # h5py
        if array.is_virtual or array.external:  # its data lies in other files
            return None
        return archive_layout.stored_hdf5_chunks(array)
    separator = getattr(array, "_dimension_separator", None) or "."
    return archive_layout.stored_zarr_chunks(os.path.join(path, name.strip("/")), array.ndim, separator)


class _opened:
    """The named array of an HDF5 file (kept open until the block ends) or a Zarr store."""

    def __init__(self, source: str, path: str, name: str):
        self.source, self.path, self.name = source, path, name
        self.file = None

    def __enter__(self):
        if stat.S_ISDIR(file_mode(self.path)):  # FileNotFoundError, NotARegularFile (HDF5 would wait on a FIFO)
            return _zarr_array(self.source, self.path, self.name)
        import h5py

        if not self.name:
            raise ValueError(f"{self.source}: name the dataset in the HDF5 file, as FILE{SEPARATOR}/path/to/dataset")
        try:
            self.file = h5py.File(self.path, "r")
        except OSError as error:
            raise ValueError(f"{self.source}: not a readable HDF5 file (nor a Zarr store directory): {error}") from None
        _check_external_links(self.source, self.path, self.file, self.name)
        node = self.file.get(self.name)
        if node is None:
            raise ValueError(f"{self.source}: the file holds no dataset {self.name}")
        if not isinstance(node, h5py.Dataset):
            raise ValueError(f"{self.source}: {self.name} is a {type(node).__name__.lower()}, not a dataset")
        return node

    def __exit__(self, *exception):
        if self.file is not None:
            self.file.close()


def _check_external_links(source: str, path: str, file, name: str):
    """Refuses an external link on the way to `name` whose file is not a regular file (HDF5 would
    wait on a FIFO) or cannot be opened (h5py then finds no object there)."""
    import h5py

    parts = [part for part in name.split("/") if part]
    for end in range(1, len(parts) + 1):
        prefix = "/" + "/".join(parts[:end])
        link = file.get(prefix, getlink=True)
        if not isinstance(link, h5py.ExternalLink):
            if link is None:
                return
            continue
        # Where HDF5 looks: beside the file (an absolute name stays as it is), then the working folder.
        targets = (os.path.join(os.path.dirname(path), link.filename), link.filename)
        if any(os.path.exists(target) and not os.path.isfile(target) for target in targets):
            raise ValueError(f"{source}: {prefix} is an external link into {link.filename}, which is not a regular"
                             " file")
        if file.get(prefix) is None:
            raise ValueError(f"{source}: {prefix} is an external link to {link.path} in {link.filename}, which"
                             " cannot be opened (a missing file, or no such object in it)")


def _zarr_array(source: str, path: str, name: str):
    import zarr

    store = _archive_store()(path)
    _check_zarr_metadata(source, store, name.strip("/"))
    try:
        node = zarr.open(store, mode="r")
    except (ValueError, KeyError) as error:  # zarr's "nothing found at path"
        raise ValueError(f"{source}: not a readable Zarr store: {_words(error)}") from None
    name = name.strip("/")
    if name:
        if not isinstance(node, zarr.Group) or name not in node:
            raise ValueError(f"{source}: the store holds no array {name}")
        node = node[name]
    if not isinstance(node, zarr.Array):
        raise ValueError(f"{source}: {name or 'the store'} is a group, not an array; name it as STORE{SEPARATOR}array")
    store.blosc = type(node.compressor).__name__ == "Blosc"
    return node


def _check_zarr_metadata(source: str, store, name: str):
    """The shape and chunks of the array's .zarray, checked before zarr reads them: zarr takes
    negative sizes, and divides by a chunk size of 0."""
    key = f"{name}/.zarray" if name else ".zarray"
    try:
        metadata = json.loads(store[key])
    except (KeyError, ValueError):  # a group, nothing there, or damaged: zarr says which
        return
    if isinstance(metadata, dict) and "shape" in metadata and "chunks" in metadata:
        archive_layout.check_sizes(source, metadata["shape"], metadata["chunks"])


@functools.lru_cache(maxsize=None)
def _archive_store():
    """zarr's DirectoryStore with two changes for reading archives. Large chunk files are mapped
    rather than read into a new bytes object, whose fresh pages cost more than the decoding (a
    30 MB chunk: 19 ms against 10 ms in a worker process); zarr replaces a chunk by writing a new
    file and renaming it, so a mapped chunk keeps its old inode. And a Blosc chunk whose header
    announces more bytes than the file holds is refused: numcodecs gives Blosc no source length,
    so a chunk cut short would be decoded from beyond its end."""
    import zarr

    class ArchiveStore(zarr.DirectoryStore):
        blosc = False  # set once the array's compressor is known

        def _fromfile(self, fn):
            with open(fn, "rb") as file:
                size = os.fstat(file.fileno()).st_size
                data = file.read() if size < MAPPED_BYTES else mmap.mmap(file.fileno(), size, access=mmap.ACCESS_READ)
            if self.blosc and not os.path.basename(fn).startswith(".z"):
                announced = int.from_bytes(data[12:16], "little") if size >= _BLOSC_HEADER_BYTES else None
                if announced != size:
                    raise ValueError(f"the Blosc chunk {os.path.basename(fn)} holds {size} bytes, but its header"
                                     f" announces {announced}")
            return data

    return ArchiveStore


def _message(source: str, error: Exception) -> str:
    if isinstance(error, ValueError) and str(error).startswith(source + ": "):
        return str(error)
    if isinstance(error, FileNotFoundError):
        return f"{source}: no such file"
    if isinstance(error, PermissionError):
        return f"{source}: permission denied"
    if isinstance(error, NotARegularFile):
        return f"{source}: {error}"
    return f"{source}: cannot be read: {_words(error)}"


def _words(error: Exception) -> str:
    return str(error) or type(error).__name__

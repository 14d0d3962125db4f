"""Scans in .npy files: the header says where the rows are, a task reads only its own."""
from dataclasses import dataclass

import numpy as np

SAMPLES = 1200
DTYPES = (np.dtype("<f4"), np.dtype("<f8"))
_HEADER_READERS = {
    (1, 0): np.lib.format.read_array_header_1_0,
    (2, 0): np.lib.format.read_array_header_2_0,
}


@dataclass(frozen=True)
class NpyLayout:
    """Where the scans of a .npy file are: `rows` rows of 1200 values of `dtype` from byte `data_offset`."""

    dtype: str
    data_offset: int
    rows: int

    @property
    def row_bytes(self) -> int:
        return SAMPLES * np.dtype(self.dtype).itemsize


def read_layout(stream, file_bytes: int, source: str) -> NpyLayout:
    """The layout from the header; ValueError naming what is wrong with the file."""
    try:
        version = np.lib.format.read_magic(stream)
        reader = _HEADER_READERS.get(version)
        if reader is None:
            raise ValueError(f"format version {version[0]}.{version[1]} is not read here; expected 1.0 or 2.0")
        shape, fortran_order, dtype = reader(stream)
    except (ValueError, EOFError, SyntaxError) as error:
        raise ValueError(f"{source}: not a readable .npy file: {error}") from None
    if dtype not in DTYPES:
        raise ValueError(f"{source}: holds values of dtype {dtype.str}; expected <f4 or <f8")
    if len(shape) not in (1, 2) or shape[-1] != SAMPLES:
        raise ValueError(f"{source}: holds an array of shape {shape}; expected ({SAMPLES},) or (N, {SAMPLES})")
    if fortran_order and len(shape) == 2 and shape[0] > 1:
        raise ValueError(f"{source}: holds its rows in Fortran order; expected C order (numpy.save's default)")
    layout = NpyLayout(dtype.str, stream.tell(), 1 if len(shape) == 1 else shape[0])
    held = file_bytes - layout.data_offset
    if held < layout.rows * layout.row_bytes:
        raise ValueError(f"{source}: truncated: its header announces {layout.rows} scans of {layout.row_bytes} bytes,"
                         f" but it holds {held} bytes of data")
    if layout.rows == 0:
        raise ValueError(f"{source}: holds no scans")
    return layout


def read_rows(stream, layout: NpyLayout, first_row: int, count: int) -> np.ndarray:
    """Rows first_row … first_row + count - 1, or fewer when the file ends before them."""
    scans = np.empty((count, SAMPLES), dtype=layout.dtype)
    stream.seek(layout.data_offset + first_row * layout.row_bytes)
    got = stream.readinto(memoryview(scans).cast("B"))
    return scans[: got // layout.row_bytes]

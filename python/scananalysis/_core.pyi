# Types of the extension module scananalysis._core (python/src/*.cpp).
import numpy as np
import numpy.typing as npt

__version__: str
SCAN_SAMPLES: int
DISPLAY_POINTS: int
PEAK_WINDOWS: tuple[tuple[int, int], ...]
WINDOW_CENTRES: tuple[int, ...]
CENTRE_TOLERANCE: int
SCAN_POSITIONS_PER_INDEX: float
LAST_POSITION_OF_INDEX: float

def analyze_scans(
    scans: npt.NDArray[np.float32], threads: int
) -> tuple[
    npt.NDArray[np.float32],
    npt.NDArray[np.bool_],
    npt.NDArray[np.int32],
    npt.NDArray[np.int32],
    npt.NDArray[np.int32],
    npt.NDArray[np.float32],
]: ...
def advise_scans(
    scans: npt.NDArray[np.float32],
    variant: str,
    gain: npt.NDArray[np.int32],
    threshold: npt.NDArray[np.int32],
    target: npt.NDArray[np.int32],
) -> tuple[npt.NDArray[np.int32], npt.NDArray[np.bool_], npt.NDArray[np.int32]]: ...
def published_context() -> dict[str, npt.NDArray[np.float32] | float]: ...
def process_scan(scan: npt.NDArray[np.float32]) -> None: ...

# The stored-scan reader (python/src/register_files.cpp).
MAX_LINE_BYTES: int
NPY_HEADER_READ_BYTES: int
NO_ROWS_MESSAGE: str

def read_text_rows(
    fd: int, offset: int, line: int, max_rows: int, threads: int | None = None
) -> tuple[npt.NDArray[np.float32], list[tuple[int, int, str]]]: ...
def read_npy_rows(
    fd: int, doubles: bool, data_offset: int, first_row: int, count: int, threads: int | None = None
) -> npt.NDArray[np.float32]: ...

class TextRowIndex:
    def __init__(self, every: int) -> None: ...
    def feed(self, block: bytes | bytearray | memoryview) -> None: ...
    def finish(self) -> tuple[int, list[tuple[int, int]]]: ...

class TextScan:
    def __init__(self) -> None: ...
    def feed(self, block: bytes | bytearray | memoryview) -> bool: ...
    def finish(
        self,
    ) -> tuple[npt.NDArray[np.float32], None] | tuple[None, tuple[int, str]]: ...

def npy_header(prefix: bytes | bytearray | memoryview, file_bytes: int) -> tuple[bool, int, int]: ...
def decimals_to_float32(tokens: list[str]) -> npt.NDArray[np.float32]: ...

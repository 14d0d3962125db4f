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

def analyse_scans(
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

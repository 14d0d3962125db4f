"""The C library from Python through ctypes: no compiler, no extension module."""
import ctypes

import numpy as np

SAMPLES, DISPLAY_POINTS, WINDOWS = 1200, 250, 5


class Analyses(ctypes.Structure):
    """struct scanalgo_analyses: where scanalgo_analyse writes (a NULL field is not written)."""
    _fields_ = [("display", ctypes.POINTER(ctypes.c_float)),
                ("found", ctypes.POINTER(ctypes.c_uint8)),
                ("peak_pos", ctypes.POINTER(ctypes.c_int32)),
                ("peak_start_pos", ctypes.POINTER(ctypes.c_int32)),
                ("peak_end_pos", ctypes.POINTER(ctypes.c_int32)),
                ("area", ctypes.POINTER(ctypes.c_float))]


def load(path):
    """The library at `path` (libscanalgo.so.1, scanalgo.dll), with its functions declared."""
    library = ctypes.CDLL(path)
    floats = np.ctypeslib.ndpointer(np.float32, flags="C_CONTIGUOUS")
    ints = np.ctypeslib.ndpointer(np.int32, flags="C_CONTIGUOUS")
    bytes_ = np.ctypeslib.ndpointer(np.uint8, flags="C_CONTIGUOUS")
    library.scanalgo_strerror.restype = ctypes.c_char_p
    library.scanalgo_strerror.argtypes = [ctypes.c_int]
    library.scanalgo_version.restype = ctypes.c_char_p
    library.scanalgo_version.argtypes = []
    library.scanalgo_analyse.restype = ctypes.c_int
    library.scanalgo_analyse.argtypes = [floats, ctypes.c_size_t, ctypes.c_int, ctypes.POINTER(Analyses)]
    for advise in (library.scanalgo_advise_f, library.scanalgo_advise_t):
        advise.restype = ctypes.c_int
        advise.argtypes = [floats, ctypes.c_size_t, ints, ints, ints, bytes_, ints]
    return library


def check(library, status):
    if status != 0:
        raise RuntimeError(library.scanalgo_strerror(status).decode())


def analyse(library, scans, threads=1):
    """scans: float32 array of shape (N, 1200). Returns display (N, 250), found (N, 5) as 0 or 1,
    peak_pos, peak_start_pos, peak_end_pos and area (N, 5)."""
    scans = np.ascontiguousarray(scans, dtype=np.float32)
    count = scans.shape[0]
    display = np.empty((count, DISPLAY_POINTS), np.float32)
    found = np.empty((count, WINDOWS), np.uint8)
    peak_pos, peak_start_pos, peak_end_pos = (np.empty((count, WINDOWS), np.int32) for _ in range(3))
    area = np.empty((count, WINDOWS), np.float32)
    arrays = (display, found, peak_pos, peak_start_pos, peak_end_pos, area)
    out = Analyses(*(array.ctypes.data_as(pointer) for array, (_, pointer) in zip(arrays, Analyses._fields_)))
    check(library, library.scanalgo_analyse(scans, count, threads, ctypes.byref(out)))
    return display, found, peak_pos, peak_start_pos, peak_end_pos, area


def advise(library, scans, variant, gain, threshold, target):
    """Gain advice ("f" or "t") with one gain code, threshold and target per scan (any int32).
    Returns scan_again (N,) as 0 or 1 and suggest_gain (N,)."""
    scans = np.ascontiguousarray(scans, dtype=np.float32)
    count = scans.shape[0]
    per_scan = [np.ascontiguousarray(np.broadcast_to(value, (count,)), dtype=np.int32)
                for value in (gain, threshold, target)]
    scan_again = np.empty(count, np.uint8)
    suggest_gain = np.empty(count, np.int32)
    function = library.scanalgo_advise_f if variant == "f" else library.scanalgo_advise_t
    check(library, function(scans, count, *per_scan, scan_again, suggest_gain))
    return scan_again, suggest_gain

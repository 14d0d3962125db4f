"""The files the cross-checks exchange with the JNI library (cross_check/JniResults.java)
and with the reference transcription (tests/reference_results.cpp), all little-endian.

Scans file: int32 N; N × 1200 float32 samples; N int32 gains, thresholds, targets.
Results file, each block scan by scan: display N × 250 float32; found N × 5 uint8;
peakPos, peakStartPos, peakEndPos N × 5 int32 each; area N × 5 float32; then for the
F and then the T advice: code N int32, scanAgain N uint8, suggestScanGain N int32.
"""
import numpy as np

FIELDS = ("display", "found", "peak_pos", "peak_start", "peak_end", "area")
ADVICE_FIELDS = ("code", "scan_again", "suggest_gain")


def write_scans(path, scans, gain, threshold, target):
    with open(path, "wb") as out:
        out.write(np.int32(len(scans)).astype("<i4").tobytes())
        out.write(np.ascontiguousarray(scans, dtype="<f4").tobytes())
        for values in (gain, threshold, target):
            out.write(np.asarray(values, dtype="<i4").tobytes())


def read_results(path, count):
    """{field: array} for the analysis fields, and {"f": {...}, "t": {...}} of advice fields."""
    layout = [("display", "<f4", (count, 250)), ("found", "u1", (count, 5)), ("peak_pos", "<i4", (count, 5)),
              ("peak_start", "<i4", (count, 5)), ("peak_end", "<i4", (count, 5)), ("area", "<f4", (count, 5))]
    for variant in "ft":
        layout += [(f"{variant}.code", "<i4", (count,)), (f"{variant}.scan_again", "u1", (count,)),
                   (f"{variant}.suggest_gain", "<i4", (count,))]
    data = open(path, "rb").read()
    results, offset = {}, 0
    for name, dtype, shape in layout:
        values = np.frombuffer(data, dtype=dtype, count=int(np.prod(shape)), offset=offset).reshape(shape)
        offset += values.nbytes
        results[name] = values.astype(bool) if dtype == "u1" else values
    assert offset == len(data), f"{path}: {len(data) - offset} bytes left over"
    return results


def bits(values):
    """Floats as their bit patterns, so that NaN payloads and the sign of zero count."""
    values = np.asarray(values)
    return values.view(np.uint32) if values.dtype == np.float32 else values


def assert_same_bits(actual, expected, what):
    """Every field of `actual` (a mapping or an object with the fields) equals `expected`'s, bit for bit."""
    for name, wanted in expected.items():
        got = actual[name] if isinstance(actual, dict) else getattr(actual, name)
        got, wanted = bits(got), bits(wanted)
        assert got.shape == wanted.shape, f"{what}: {name} has shape {got.shape}, expected {wanted.shape}"
        differ = np.argwhere(got != wanted)
        assert len(differ) == 0, (f"{what}: {name} differs at {len(differ)} places, first at {tuple(differ[0])}: "
                                  f"{got[tuple(differ[0])]!r} instead of {wanted[tuple(differ[0])]!r}")

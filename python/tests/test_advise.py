"""advise and Advice: broadcasting, shapes, dtypes, known advice and errors."""
import numpy as np
import pytest
from conftest import example_scan
from numpy.testing import assert_array_equal
from scan_cases import assay_scans

import scananalysis


@pytest.fixture(scope="module")
def scans():
    # Maxima spread from a few hundred to tens of thousands of counts.
    return assay_scans(12, seed=8) * np.geomspace(0.05, 5.0, 12, dtype=np.float32)[:, None]


def one_by_one(scans, variant, gain, threshold, target):
    rows = [scananalysis.advise(scan, variant=variant, gain=g, threshold=h, target=t)
            for scan, g, h, t in zip(scans, gain, threshold, target)]
    return [np.array([getattr(row, name) for row in rows]) for name in ("code", "scan_again", "suggest_gain")]


@pytest.mark.parametrize("variant", ["f", "t"])
@pytest.mark.parametrize("gain, threshold, target", [
    (100, 1500, 3000),
    (np.arange(1, 13) * 20, 1500, 3000),
    (7, np.linspace(1, 40000, 12).astype(np.int64), np.full(12, 20000, dtype=np.uint16)),
    ([5], [2000], np.arange(1, 13, dtype=np.int32) * 1000),
])
def test_arguments_broadcast_over_the_scans(scans, variant, gain, threshold, target):
    advice = scananalysis.advise(scans, variant=variant, gain=gain, threshold=threshold, target=target)
    assert len(advice) == 12
    for values, dtype in ((advice.code, np.int32), (advice.scan_again, np.bool_), (advice.suggest_gain, np.int32)):
        assert values.shape == (12,) and values.dtype == dtype
    expected = one_by_one(scans, variant, *np.broadcast_arrays(gain, threshold, target, np.zeros(12))[:3])
    for got, wanted in zip((advice.code, advice.scan_again, advice.suggest_gain), expected):
        assert_array_equal(got, wanted)
    assert (advice.code == 0).all()
    # Where no new scan is needed the given gain comes back; a new one lies in 1..255.
    gains = np.broadcast_to(gain, (12,))
    assert_array_equal(advice.suggest_gain[~advice.scan_again], gains[~advice.scan_again])
    assert ((advice.suggest_gain[advice.scan_again] >= 1) & (advice.suggest_gain[advice.scan_again] <= 255)).all()


def test_the_weak_example_scan_gets_the_documented_advice():
    weak, clear = example_scan("weak-scan.txt"), example_scan("clear-peaks.txt")
    advice = scananalysis.advise(np.stack([weak, clear]), variant="f", gain=5, threshold=1500, target=3000)
    assert_array_equal(advice.scan_again, [True, False])
    assert_array_equal(advice.suggest_gain, [101, 5])


def test_a_single_scan_gives_scalars():
    advice = scananalysis.advise(example_scan("weak-scan.txt"), variant="t", gain=np.int64(5), threshold=1500,
                                 target=3000)
    assert np.ndim(advice.code) == 0 and np.ndim(advice.scan_again) == 0 and np.ndim(advice.suggest_gain) == 0
    assert isinstance(advice.scan_again, np.bool_) and isinstance(advice.suggest_gain, np.int32)
    assert advice.scan_again and len(advice) == 1


@pytest.mark.parametrize("arguments, error", [
    (dict(variant="F"), ValueError),
    (dict(variant="x"), ValueError),
    (dict(variant=None), ValueError),
    (dict(variant=b"f"), ValueError),
    (dict(gain=1.5), TypeError),
    (dict(gain=True), TypeError),
    (dict(threshold="1500"), TypeError),
    (dict(target=None), TypeError),
    (dict(gain=np.arange(3)), ValueError),
    (dict(threshold=np.zeros((4, 4), dtype=int)), ValueError),
    (dict(target=2**31), ValueError),
    (dict(gain=[-2**31 - 1]), ValueError),
    (dict(scans=np.zeros((4, 1199))), ValueError),
    (dict(scans=np.zeros((4, 1200), dtype=complex)), TypeError),
])
def test_bad_arguments_are_refused(arguments, error):
    given = dict(scans=np.zeros((4, 1200), dtype=np.float32), variant="f", gain=100, threshold=1500, target=3000)
    given.update(arguments)
    scans = given.pop("scans")
    with pytest.raises(error):
        scananalysis.advise(scans, **given)


# The command-line tool refuses the same values with exit status 2.
@pytest.mark.parametrize("arguments, message", [
    (dict(gain=0), "gain must be a gain code from 1 to 255, not 0"),
    (dict(gain=300), "gain must be a gain code from 1 to 255, not 300"),
    (dict(gain=[100, 256, 7, 9]), "not 256"),
    (dict(threshold=-1), "threshold must be above 0, not -1"),
    (dict(threshold=0), "threshold must be above 0, not 0"),
    (dict(target=0), "target must be above 0, not 0"),
    (dict(target=np.array([5, 5, -3, 5])), "target must be above 0, not -3"),
    # Python ints beyond 64 bits, which NumPy holds as objects: "not object values" before
    (dict(gain=2**70), "gain must lie within the 32-bit int range, not 1180591620717411303424"),
    (dict(threshold=[1, 2, -2**64, 4]), "threshold must lie within the 32-bit int range, not -18446744073709551616"),
])
def test_values_the_tool_refuses_are_refused(arguments, message):
    given = dict(variant="t", gain=100, threshold=1500, target=3000)
    given.update(arguments)
    with pytest.raises(ValueError, match=message):
        scananalysis.advise(np.zeros((4, 1200), dtype=np.float32), **given)


def test_the_gain_arguments_are_keyword_only():
    with pytest.raises(TypeError):
        scananalysis.advise(np.zeros(1200), "f", 100, 1500, 3000)


@pytest.mark.parametrize("count", [1, 12])
def test_to_pandas_gives_one_row_per_scan_with_the_tools_columns(scans, count):
    chosen = scans[0] if count == 1 else scans
    advice = scananalysis.advise(chosen, variant="f", gain=40, threshold=1500, target=3000)
    frame = advice.to_pandas()
    assert list(frame.columns) == ["scan", "code", "scanAgain", "suggestScanGain"]
    assert [str(t) for t in frame.dtypes] == ["int64", "int32", "bool", "int32"]
    assert frame["scan"].tolist() == list(range(count))
    assert_array_equal(frame["scanAgain"], np.atleast_1d(advice.scan_again))
    assert_array_equal(frame["suggestScanGain"], np.atleast_1d(advice.suggest_gain))

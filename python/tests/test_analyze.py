"""analyze and Analysis: shapes, dtypes, input handling, errors, threads, indexing, to_pandas."""
import re
from pathlib import Path

import numpy as np
import pytest
from conftest import example_scan
from numpy.testing import assert_array_equal
from results_file import assert_same_bits
from scan_cases import assay_scans, special_scans

import scananalysis
from scananalysis import _core
from scananalysis._scans import as_scans

FIELDS = {"display": (250,), "found": (5,), "peak_pos": (5,), "peak_start": (5,), "peak_end": (5,), "area": (5,)}
DTYPES = {"display": np.float32, "found": np.bool_, "peak_pos": np.int32, "peak_start": np.int32,
          "peak_end": np.int32, "area": np.float32}


def fields(analysis):
    return {name: getattr(analysis, name) for name in FIELDS}


@pytest.fixture(scope="module")
def scans():
    return np.concatenate([assay_scans(60, seed=11), special_scans()[0]])


@pytest.fixture(scope="module")
def expected(scans):
    return fields(scananalysis.analyze(scans, threads=1))


@pytest.mark.parametrize("count", [0, 1, 3, 70])
def test_shapes_and_dtypes_of_n_scans(count):
    analysis = scananalysis.analyze(assay_scans(count))
    assert len(analysis) == count
    for name, shape in FIELDS.items():
        values = getattr(analysis, name)
        assert values.shape == (count, *shape), name
        assert values.dtype == DTYPES[name], name
    assert_array_equal(analysis.centres, [40, 80, 120, 160, 200])
    assert analysis.centres.dtype == np.int32


def test_a_single_scan_gives_arrays_without_the_leading_axis(scans, expected):
    analysis = scananalysis.analyze(scans[5])
    assert len(analysis) == 1
    for name, shape in FIELDS.items():
        assert getattr(analysis, name).shape == shape, name
        assert getattr(analysis, name).dtype == DTYPES[name], name
    assert_same_bits(analysis, {name: values[5] for name, values in expected.items()}, "scan 5 alone")


def test_the_clear_peaks_example_gives_the_documented_table():
    analysis = scananalysis.analyze(example_scan("clear-peaks.txt"))
    assert analysis.found.all()
    assert_array_equal(analysis.peak_pos, [40, 80, 120, 160, 200])
    assert_array_equal(analysis.peak_start, [28, 68, 108, 148, 188])
    assert_array_equal(analysis.peak_end, [52, 92, 132, 172, 212])
    assert_array_equal(analysis.area, np.array([60023.0, 45083.0, 80079.0, 35090.0, 55037.0], dtype=np.float32))
    assert (analysis.display == np.trunc(analysis.display)).all()


@pytest.mark.parametrize("convert", [
    pytest.param(lambda s: s.astype(np.float64), id="float64"),
    pytest.param(lambda s: (s / 64).astype(np.float16), id="float16"),
    pytest.param(lambda s: s.astype(np.longdouble), id="longdouble"),
    pytest.param(lambda s: np.clip(s, -2**31, 2**31 - 1).astype(np.int64), id="int64"),
    pytest.param(lambda s: np.clip(s, 0, 65535).astype(np.uint16), id="uint16"),
    pytest.param(lambda s: np.clip(s, -128, 127).astype(np.int8), id="int8"),
    pytest.param(lambda s: s > 1500, id="bool"),
    pytest.param(lambda s: s.astype(np.float64).tolist(), id="nested lists"),
    pytest.param(lambda s: [np.asarray(row, dtype=np.float64) for row in s], id="list of arrays"),
])
def test_other_real_dtypes_are_converted_as_numpy_converts_them(convert):
    scans = assay_scans(4, seed=5) * np.float32(37.0)
    given = convert(scans)
    expected = scananalysis.analyze(np.asarray(given, dtype=np.float32))
    assert_same_bits(scananalysis.analyze(given), fields(expected), "converted input")


def test_float32_in_c_order_is_used_without_a_copy(scans):
    assert as_scans(scans) is scans
    assert as_scans(scans[3]).base is scans


@pytest.mark.parametrize("layout", [
    pytest.param(lambda s: s[::2], id="every other row"),
    pytest.param(lambda s: s[::-1], id="rows reversed"),
    pytest.param(lambda s: np.asfortranarray(s), id="Fortran order"),
    pytest.param(lambda s: np.repeat(s, 2, axis=1)[:, ::2], id="every other column"),
    pytest.param(lambda s: s.astype(">f4"), id="big-endian"),
])
def test_non_contiguous_and_read_only_inputs_give_the_same_results_and_stay_unchanged(scans, expected, layout):
    given = layout(scans)
    given.setflags(write=False)
    before = given.copy()
    rows = np.asarray(layout(np.arange(len(scans))[:, None] * np.ones((1, 1200)))[:, 0], dtype=int)
    analysis = scananalysis.analyze(given)
    assert_same_bits(analysis, {name: values[rows] for name, values in expected.items()}, "layout")
    assert given.tobytes() == before.tobytes()


def test_the_input_is_never_modified(scans):
    given = scans.copy()
    scananalysis.analyze(given, threads=3)
    assert_array_equal(given.view(np.uint32), scans.view(np.uint32))


@pytest.mark.parametrize("scans, error", [
    (None, TypeError),
    ("scan", TypeError),
    (["1.0"] * 1200, TypeError),
    (np.zeros(1200, dtype=object), TypeError),
    (np.zeros(1200, dtype=np.complex64), TypeError),
    (np.zeros(1200, dtype="datetime64[s]"), TypeError),
    ([[1.0] * 1200, [None] * 1200], TypeError),
    (np.zeros(1199), ValueError),
    (np.zeros((2, 1201)), ValueError),
    (np.zeros((2, 3, 1200)), ValueError),
    (np.zeros((1200, 2)), ValueError),
    (5.0, ValueError),
    ([[1.0] * 1200, [1.0] * 1199], ValueError),
])
def test_bad_input_is_refused(scans, error):
    with pytest.raises(error) as raised:
        scananalysis.analyze(scans)
    if error is ValueError and hasattr(scans, "shape"):
        assert str(scans.shape) in str(raised.value)


@pytest.mark.parametrize("threads", [2, 3, 4, 8, 64, None])
def test_any_number_of_threads_gives_the_bits_of_one_thread(scans, expected, threads):
    assert_same_bits(scananalysis.analyze(scans, threads=threads), expected, f"{threads} threads")


@pytest.mark.parametrize("threads, error", [(0, ValueError), (-2, ValueError), (1.5, TypeError), ("2", TypeError),
                                            (True, TypeError)])
def test_bad_thread_counts_are_refused(threads, error):
    with pytest.raises(error):
        scananalysis.analyze(assay_scans(2), threads=threads)


def test_a_bulk_call_leaves_the_published_context_as_it_was(scans):
    _core.process_scan(scans[0])
    published = _core.published_context()
    assert len(published["curve"]) == 250
    scananalysis.analyze(scans[1:], threads=4)
    scananalysis.analyze(scans[1], threads=1)
    after = _core.published_context()
    for name, values in published.items():
        assert_array_equal(np.asarray(after[name], dtype=np.float32).view(np.uint32),
                           np.asarray(values, dtype=np.float32).view(np.uint32), name)


def test_to_pandas_gives_the_long_form():
    analysis = scananalysis.analyze(assay_scans(7, seed=4))
    table = analysis.to_pandas()
    assert list(table.columns) == ["scan", "centre", "found", "peakPos", "peakStartPos", "peakEndPos", "area"]
    assert len(table) == 7 * 5
    assert table.dtypes.astype(str).tolist() == ["int64", "int32", "bool", "int32", "int32", "int32", "float32"]
    assert_array_equal(table["scan"], np.repeat(np.arange(7), 5))
    assert_array_equal(table["centre"], np.tile([40, 80, 120, 160, 200], 7))
    for column, name in [("found", "found"), ("peakPos", "peak_pos"), ("peakStartPos", "peak_start"),
                         ("peakEndPos", "peak_end"), ("area", "area")]:
        assert_array_equal(table[column].to_numpy().reshape(7, 5), getattr(analysis, name), column)
    single = scananalysis.analyze(assay_scans(1)[0]).to_pandas()
    assert len(single) == 5 and (single["scan"] == 0).all()


@pytest.mark.parametrize("key, rows", [
    (5, 5), (-1, -1),
    (slice(1, 9, 3), [1, 4, 7]), (slice(None), slice(None)), (slice(7, 7), []),
    ([4, 0, 4], [4, 0, 4]), (np.arange(8) % 3 == 0, [0, 3, 6]),
])
def test_indexing_gives_the_analysis_of_those_scans_alone(scans, expected, key, rows):
    analysis = scananalysis.analyze(scans[:8])
    chosen = analysis[key]
    if isinstance(key, int):
        assert_same_bits(chosen, fields(scananalysis.analyze(scans[:8][rows])), f"scan {key}")
        assert len(chosen) == 1 and chosen.display.shape == (250,)
    else:
        assert_same_bits(chosen, {name: values[:8][rows] for name, values in expected.items()}, f"scans {key}")
        assert chosen.to_pandas()["scan"].tolist() == np.repeat(np.arange(len(chosen)), 5).tolist()


def test_a_single_scan_is_its_own_first_scan(scans, expected):
    single = scananalysis.analyze(scans[3])
    assert_same_bits(single[0], fields(single), "single[0]")
    assert single[:].display.shape == (1, 250)


@pytest.mark.parametrize("key, error", [(8, IndexError), (-9, IndexError), (True, IndexError), (1.0, IndexError),
                                        (np.zeros((2, 2), dtype=int), IndexError), (["a"], IndexError)])
def test_bad_indices_are_refused(scans, key, error):
    with pytest.raises(error):
        scananalysis.analyze(scans[:8])[key]


def test_a_window_of_pure_noise_is_found_about_three_times_in_four():
    """The share the docstring of Analysis gives: where the maximum of noise falls decides."""
    noise = (1000 + np.random.default_rng(7).normal(0, 10, (2000, 1200))).astype(np.float32)
    share = scananalysis.analyze(noise).found.mean()
    assert 0.74 <= share <= 0.79, share
    assert "76 %" in scananalysis.Analysis.__doc__


def test_the_version_is_the_project_version():
    top = Path(__file__).resolve().parents[2]
    version = re.search(r"project\(ScanAnalysis VERSION (\S+)", (top / "CMakeLists.txt").read_text()).group(1)
    assert scananalysis.__version__ == version

"""The C library (libscanalgo.so.1, installed) through ctypes, with the documentation's example
module: the same bits as analyze and advise, and the C library's own refusals."""
import ctypes
import importlib.util

import numpy as np
import pytest
from conftest import REPOSITORY, built_file
from numpy.testing import assert_array_equal
from scan_cases import assay_scans, special_scans

import scananalysis
from scananalysis import _core


@pytest.fixture(scope="module")
def example():
    spec = importlib.util.spec_from_file_location("scanalgo_ctypes", REPOSITORY / "examples/c-api/scanalgo_ctypes.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@pytest.fixture(scope="module")
def library(example):
    return example.load(built_file("SCAN_C_LIBRARY"))


@pytest.fixture(scope="module")
def scans():
    return np.concatenate([assay_scans(30, seed=5), special_scans()[0]])


def test_the_version_is_the_package_s(library):
    assert library.scanalgo_version().decode() == scananalysis.__version__


@pytest.mark.parametrize("threads", [1, 3])
def test_analyses_are_analyze_s_bits(example, library, scans, threads):
    display, found, peak_pos, peak_start, peak_end, area = example.analyse(library, scans, threads)
    expected = scananalysis.analyze(scans, threads=1)
    assert_array_equal(display.view(np.uint32), expected.display.view(np.uint32))
    assert_array_equal(found, expected.found.astype(np.uint8))
    assert_array_equal(peak_pos, expected.peak_pos)
    assert_array_equal(peak_start, expected.peak_start)
    assert_array_equal(peak_end, expected.peak_end)
    assert_array_equal(area.view(np.uint32), expected.area.view(np.uint32))


@pytest.mark.parametrize("variant", ["f", "t"])
def test_advice_is_advise_s_bits(example, library, scans, variant):
    count = len(scans)
    gain = np.arange(count, dtype=np.int32) * 7 % 255 + 1
    threshold = np.arange(count, dtype=np.int32) * 977 % 40000 + 1
    target = np.full(count, 20000, dtype=np.int32)
    scan_again, suggest_gain = example.advise(library, scans, variant, gain, threshold, target)
    expected = scananalysis.advise(scans, variant=variant, gain=gain, threshold=threshold, target=target)
    assert_array_equal(scan_again, expected.scan_again.astype(np.uint8))
    assert_array_equal(suggest_gain, expected.suggest_gain)


@pytest.mark.parametrize("variant", ["f", "t"])
def test_any_gain_threshold_and_target_pass_as_the_contract_passes_them(example, library, scans, variant):
    # advise refuses these (the tool's rules); the contract, and so the C library, takes them.
    edges = np.array([-2**31, -1, 0, 256, 1000, 2**31 - 1], dtype=np.int32)
    count = len(scans)
    gain = np.resize(edges, count)
    threshold = np.resize(np.roll(edges, 1), count)
    target = np.resize(np.roll(edges, 2), count)
    scan_again, suggest_gain = example.advise(library, scans, variant, gain, threshold, target)
    code, expected_again, expected_gain = _core.advise_scans(scans, variant, gain, threshold, target)
    assert (code == 0).all()
    assert_array_equal(scan_again, expected_again.astype(np.uint8))
    assert_array_equal(suggest_gain, expected_gain)


def test_refusals_name_their_status(example, library, scans):
    with pytest.raises(RuntimeError, match="invalid argument"):
        example.analyse(library, scans[:2], threads=0)
    status = library.scanalgo_analyse(scans[:1], 1, 1, None)  # out NULL
    assert library.scanalgo_strerror(status).decode().startswith("invalid argument")
    assert library.scanalgo_analyse(scans[:0], 0, 1, None) == 0
    assert library.scanalgo_strerror(-100) == b"unknown status"
    assert ctypes.sizeof(example.Analyses) == 6 * ctypes.sizeof(ctypes.c_void_p)

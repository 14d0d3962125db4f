"""analyze and advise over dask arrays: lazy, the NumPy results bit for bit on every chunking and
scheduler, never called on a made-up block, to_pandas with known divisions."""
import dask
import dask.array as da
import numpy as np
import pandas as pd
import pytest
from results_file import FIELDS, assert_same_bits
from scan_cases import assay_scans, random_bit_scans, special_scans

import scananalysis
from scananalysis import _core

DTYPES = {"display": np.float32, "found": np.bool_, "peak_pos": np.int32, "peak_start": np.int32,
          "peak_end": np.int32, "area": np.float32}


@pytest.fixture(scope="module")
def scans():
    """Assay scans, NaN of several payloads, ±∞, huge values and random bit patterns."""
    return np.concatenate([assay_scans(10, seed=31), special_scans()[0], random_bit_scans(12, seed=32)])


@pytest.fixture(scope="module")
def expected(scans):
    return scananalysis.analyze(scans, threads=1)


def computed(analysis, **options):
    return dict(zip(FIELDS, dask.compute(*(getattr(analysis, name) for name in FIELDS), **options)))


@pytest.mark.parametrize("rows_per_chunk", [1, 7, 1000])
def test_every_chunking_gives_the_numpy_results(scans, expected, rows_per_chunk):
    lazy = da.from_array(scans, chunks=(rows_per_chunk, 1200))
    analysis = scananalysis.analyze(lazy)
    assert isinstance(analysis, scananalysis.Analysis) and len(analysis) == len(scans)
    for name in FIELDS:
        values = getattr(analysis, name)
        assert isinstance(values, da.Array), name
        assert values.dtype == DTYPES[name] and values.shape == getattr(expected, name).shape, name
        assert values.chunks[0] == lazy.chunks[0], name
    assert_same_bits(computed(analysis, scheduler="sync"), {name: getattr(expected, name) for name in FIELDS},
                     f"chunks of {rows_per_chunk}")


@pytest.mark.filterwarnings("ignore:invalid value encountered in cast")  # NaN and huge values to float32
def test_a_chunked_sample_axis_and_other_dtypes_give_the_numpy_results(scans):
    for values in (scans.astype(np.float64) * (1 + 1e-9), np.round(assay_scans(6, seed=33)).astype(np.int32)):
        analysis = scananalysis.analyze(da.from_array(values, chunks=(4, 250)), threads=2)
        assert analysis.display.chunks == (da.from_array(values, chunks=4).chunks[0], (250,))
        assert_same_bits(computed(analysis), {name: getattr(scananalysis.analyze(values), name) for name in FIELDS},
                         f"{values.dtype}, samples in chunks of 250")


def test_a_single_scan_gives_arrays_without_the_leading_axis(scans, expected):
    analysis = scananalysis.analyze(da.from_array(scans[4], chunks=100))
    assert analysis.display.shape == (250,) and analysis.found.shape == (5,)
    assert_same_bits(computed(analysis), {name: getattr(expected, name)[4] for name in FIELDS}, "scan 4")
    frame = analysis.to_pandas()
    assert frame.known_divisions
    pd.testing.assert_frame_equal(frame.compute(), scananalysis.analyze(scans[4]).to_pandas(), check_exact=True)


@pytest.mark.parametrize("chunks", [(1, 7, 1000), (3, 0, 40, 0), (0,)])
def test_to_pandas_is_a_dask_frame_with_known_divisions(scans, expected, chunks):
    rows = min(sum(chunks), len(scans))
    sizes = tuple(min(size, rows - sum(chunks[:k])) for k, size in enumerate(chunks))
    analysis = scananalysis.analyze(da.from_array(scans[:rows], chunks=(sizes, 1200)))
    frame = analysis.to_pandas()
    assert frame.known_divisions and frame.npartitions == max(1, sum(size > 0 for size in sizes))
    wanted = scananalysis.analyze(scans[:rows], threads=1).to_pandas()
    parts = dask.compute(*frame.to_delayed())
    for number, part in enumerate(parts):
        low, high = frame.divisions[number : number + 2]
        below_high = part.index <= high if number == len(parts) - 1 else part.index < high
        assert ((part.index >= low) & below_high).all(), f"partition {number} leaves [{low}, {high}]"
    pd.testing.assert_frame_equal(pd.concat(parts), wanted, check_exact=True)
    np.testing.assert_array_equal(pd.concat(parts)["area"].to_numpy().view(np.int32),
                                  wanted["area"].to_numpy().view(np.int32))


def test_indexing_keeps_the_analysis_lazy(scans, expected):
    analysis = scananalysis.analyze(da.from_array(scans, chunks=(7, 1200)))
    for key in (3, slice(5, 20), np.arange(len(scans)) % 3 == 0):
        picked = analysis[key]
        assert isinstance(picked.found, da.Array) and "not computed" in repr(picked)
        assert_same_bits(computed(picked), {name: getattr(expected[key], name) for name in FIELDS}, f"[{key}]")


def test_unknown_chunk_sizes_are_refused_by_to_pandas(scans):
    lazy = da.from_array(scans, chunks=(7, 1200))
    kept = lazy[da.from_array(np.arange(len(scans)) % 2 == 0, chunks=7)]
    analysis = scananalysis.analyze(kept)
    assert_same_bits(computed(analysis), {name: getattr(scananalysis.analyze(scans[::2]), name) for name in FIELDS},
                     "unknown chunks")
    with pytest.raises(ValueError, match="compute_chunk_sizes"):
        analysis.to_pandas()


def test_the_analysis_runs_only_on_the_real_chunks(scans, monkeypatch):
    """Building the graphs calls nothing; computing the arrays, or the frame, analyses each chunk once."""
    calls = []
    analyze_scans = _core.analyze_scans

    def recorded(rows, threads):
        calls.append((rows.shape, threads))
        return analyze_scans(rows, threads)

    monkeypatch.setattr(_core, "analyze_scans", recorded)
    analysis = scananalysis.analyze(da.from_array(scans[:20], chunks=(7, 600)))
    frame = analysis.to_pandas()
    arrays = [analysis.found.sum(axis=1), analysis.area.max()] + [getattr(analysis, name) for name in FIELDS]
    frames = [frame["area"].sum(), frame.groupby("centre").found.mean()]
    assert calls == [], f"called while the graphs were built: {calls}"
    for collections in (arrays, frames):
        calls.clear()
        dask.compute(*collections, scheduler="sync")
        assert sorted(calls) == [((6, 1200), 1)] + [((7, 1200), 1)] * 2


@pytest.mark.parametrize("scheduler", ["sync", "threads", "processes"])
def test_every_local_scheduler_gives_the_same_results(scans, expected, scheduler):
    analysis = scananalysis.analyze(da.from_array(scans[:30], chunks=8))
    options = {"num_workers": 2} if scheduler != "sync" else {}
    assert_same_bits(computed(analysis, scheduler=scheduler, **options),
                     {name: getattr(expected, name)[:30] for name in FIELDS}, scheduler)


@pytest.mark.parametrize("gain, threshold, target", [
    (100, 1500, 3000),
    (np.arange(1, 31) * 8, [1500], np.full(30, 20000, dtype=np.uint16)),
    ("dask", 1500, "dask"),
])
def test_advise_broadcasts_as_for_numpy(scans, gain, threshold, target):
    plain = {"gain": np.arange(30) % 255 + 1, "target": np.arange(1, 31, dtype=np.int64) * 900}

    def argument(name, value):
        return da.from_array(plain[name], chunks=4) if isinstance(value, str) else value

    gain, target = argument("gain", gain), argument("target", target)
    lazy = scananalysis.advise(da.from_array(scans[:30], chunks=7), variant="t", gain=gain, threshold=threshold,
                               target=target)
    numpy_arguments = {name: np.asarray(value) for name, value in (("gain", gain), ("threshold", threshold),
                                                                   ("target", target))}
    wanted = scananalysis.advise(scans[:30], variant="t", **numpy_arguments)
    assert isinstance(lazy.code, da.Array) and lazy.code.chunks == ((7, 7, 7, 7, 2),)
    for name, values in zip(("code", "scan_again", "suggest_gain"), dask.compute(lazy.code, lazy.scan_again,
                                                                                lazy.suggest_gain)):
        assert values.dtype == getattr(wanted, name).dtype
        np.testing.assert_array_equal(values, getattr(wanted, name), err_msg=name)
    single = scananalysis.advise(da.from_array(scans[0]), variant="f", gain=5, threshold=1500, target=3000)
    assert len(single) == 1 and single.code.shape == ()


@pytest.mark.parametrize("call, error, message", [
    (lambda x: scananalysis.analyze(x.astype(np.complex64)), TypeError, "real numbers"),
    (lambda x: scananalysis.analyze(x[:, :1199]), ValueError, r"\(N, 1200\), not \(30, 1199\)"),
    (lambda x: scananalysis.analyze(x, threads=0), ValueError, "at least 1"),
    (lambda x: scananalysis.analyze(x, dim="sample"), TypeError, "xarray DataArray"),
    (lambda x: scananalysis.advise(x, variant="f", gain=2.5, threshold=1, target=1), TypeError, "gain"),
    (lambda x: scananalysis.advise(x, variant="f", gain=1, threshold=np.ones(4, dtype=int), target=1), ValueError,
     "broadcast"),
    (lambda x: scananalysis.advise(x, variant="f", gain=da.ones(30, chunks=5), threshold=1, target=1), TypeError,
     "gain"),
    (lambda x: scananalysis.advise(x, variant="x", gain=1, threshold=1, target=1), ValueError, "variant"),
])
def test_wrong_arguments_are_refused_before_anything_runs(scans, call, error, message):
    with pytest.raises(error, match=message):
        call(da.from_array(scans[:30], chunks=7))

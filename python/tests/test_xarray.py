"""analyze over xarray DataArrays: a Dataset on the input's other dimensions and coordinates, the
NumPy results bit for bit, a dask-backed input kept lazy."""
import dask
import dask.array as da
import numpy as np
import pytest
from results_file import FIELDS, assert_same_bits
from scan_cases import assay_scans, special_scans

import scananalysis

xr = pytest.importorskip("xarray")

WINDOW_FIELDS = FIELDS[1:]


@pytest.fixture(scope="module")
def scans():
    return np.concatenate([assay_scans(20, seed=41), special_scans()[0]])[:60]


def data_array(scans, dim="sample"):
    """Scans as (run: 3, time: 20, sample) with coordinates on run and time, a scalar and a sample one."""
    return xr.DataArray(scans.reshape(3, 20, 1200), dims=("run", "time", dim), name="counts",
                        coords={"run": ["a", "b", "c"], "time": np.arange(20) * 0.5, dim: np.arange(1200) * 0.1,
                                "instrument": "line-7", "started": ("run", np.array([3, 1, 2]))})


def assert_analysis_of(dataset, scans):
    """The dataset's variables, scan by scan, are the analysis of the scans, dtypes and bits."""
    expected = scananalysis.analyze(scans, threads=1)
    for name in FIELDS:
        assert dataset[name].dtype == getattr(expected, name).dtype, name
    assert_same_bits({name: dataset[name].to_numpy().reshape(len(scans), -1) for name in FIELDS},
                     {name: getattr(expected, name) for name in FIELDS}, "DataArray")


def test_the_dataset_keeps_the_other_dimensions_and_coordinates(scans):
    dataset = scananalysis.analyze(data_array(scans))
    assert isinstance(dataset, xr.Dataset)
    assert dataset["display"].dims == ("run", "time", "display_index")
    assert all(dataset[name].dims == ("run", "time", "window") for name in WINDOW_FIELDS)
    assert dict(dataset.sizes) == {"run": 3, "time": 20, "display_index": 250, "window": 5}
    assert list(dataset["run"].values) == ["a", "b", "c"] and dataset["time"].values[3] == 1.5
    assert dataset["instrument"].item() == "line-7" and list(dataset["started"].values) == [3, 1, 2]
    assert dataset["centre"].dims == ("window",) and list(dataset["centre"].values) == [40, 80, 120, 160, 200]
    assert "sample" not in dataset.coords
    assert_analysis_of(dataset, scans)
    picked = dataset.sel(run="b", time=2.0)
    assert_same_bits({name: picked[name].to_numpy() for name in FIELDS},
                     {name: getattr(scananalysis.analyze(scans[24]), name) for name in FIELDS}, "run b at 2.0")


def test_a_dask_backed_input_stays_lazy_and_gives_the_same_dataset(scans):
    eager = scananalysis.analyze(data_array(scans))
    lazy_input = data_array(scans).chunk({"run": 1, "time": 7, "sample": 400})
    lazy = scananalysis.analyze(lazy_input, threads=1)
    assert all(isinstance(lazy[name].data, da.Array) for name in FIELDS)
    computed = xr.Dataset(dict(zip(FIELDS, dask.compute(*(lazy[name] for name in FIELDS), scheduler="sync"))))
    xr.testing.assert_identical(computed.assign_coords(centre=lazy["centre"]), eager)


def test_the_sample_dimension_may_be_named_and_placed_anywhere(scans):
    named = data_array(scans, dim="channel").transpose("channel", "time", "run")
    dataset = scananalysis.analyze(named, dim="channel")
    assert dataset["area"].dims == ("time", "run", "window")
    xr.testing.assert_identical(dataset.transpose("run", "time", ...), scananalysis.analyze(data_array(scans)))
    one = scananalysis.analyze(xr.DataArray(scans[7], dims=("sample",)))
    assert one["display"].dims == ("display_index",) and one["found"].dims == ("window",)
    assert_same_bits({name: one[name].to_numpy() for name in FIELDS},
                     {name: getattr(scananalysis.analyze(scans[7]), name) for name in FIELDS}, "one scan")


@pytest.mark.parametrize("array, options, message", [
    (lambda scans: data_array(scans), {"dim": "samples"}, "no dimension 'samples'"),
    (lambda scans: data_array(scans, dim="time_axis"), {}, "no dimension 'sample'"),
    (lambda scans: data_array(scans)[..., :600], {}, "has length 600, not 1200"),
    (lambda scans: data_array(scans).rename(run="window"), {}, "dimension named 'window'"),
])
def test_wrong_dimensions_are_refused(scans, array, options, message):
    with pytest.raises(ValueError, match=message):
        scananalysis.analyze(array(scans), **options)

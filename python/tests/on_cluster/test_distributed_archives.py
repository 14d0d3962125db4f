"""HDF5 datasets and Zarr arrays as inputs of analyze_files: the results of scananalysis.analyze,
bit for bit; bad archives in Batch.failures; any scheduler; dask arrays on the cluster."""
import json
import os

import dask
import dask.array as da
import numpy as np
import pandas as pd
import pytest
from .batch_checks import assert_same_results, computed, expected_results, failures_table, fifo_fed
from scan_cases import assay_scans, random_bit_scans, special_scans

import scananalysis
from scananalysis.distributed import analyze_files, archive_scans

h5py = pytest.importorskip("h5py")
zarr = pytest.importorskip("zarr")


@pytest.fixture(scope="module")
def archives(tmp_path_factory):
    """(input as named, the scans it holds as float32) for datasets of an HDF5 file and arrays of
    Zarr stores: chunked and compressed, float32 and float64, 2-D and 1-D."""
    folder = tmp_path_factory.mktemp("archives")
    specials, _ = special_scans()
    doubles = assay_scans(45, seed=51).astype(np.float64) * (1 + 1e-9)  # values between floats
    bits = random_bit_scans(20, seed=52)
    plain = assay_scans(33, seed=53)
    counts = np.round(assay_scans(12, seed=54)).astype(np.uint16)
    h5 = folder / "run.h5"
    with h5py.File(h5, "w") as out:
        out.create_dataset("entry/data/f32", data=specials, chunks=(7, 1200), compression="gzip", shuffle=True)
        out.create_dataset("entry/data/f64", data=doubles, chunks=(16, 600), compression="lzf")
        out.create_dataset("entry/single", data=doubles[3])
        out.create_dataset("counts", data=counts, chunks=(5, 1200))
    group = zarr.open_group(str(folder / "run.zarr"), mode="w")
    group.create_dataset("scans/bits", data=bits, chunks=(6, 1200))  # Blosc, zarr's default
    wide = random_bit_scans(300, seed=57)  # chunks of 1.2 MB, which the reader maps
    group.create_dataset("scans/wide", data=wide, chunks=(256, 1200))
    assert (folder / "run.zarr" / "scans" / "wide" / "0.0").stat().st_size >= archive_scans.MAPPED_BYTES
    zarr.save_array(str(folder / "plain.zarr"), plain.astype(np.float64), chunks=(10, 400),
                    compressor=zarr.Zlib(level=3))
    return [
        (f"{h5}::/entry/data/f32", specials),
        (f"{h5}::/entry/data/f64", doubles),
        (f"{h5}::entry/single", doubles[3:4]),
        (f"{h5}::/counts", counts),
        (f"{folder / 'run.zarr'}::scans/bits", bits),
        (f"{folder / 'run.zarr'}::/scans/wide", wide),
        (str(folder / "plain.zarr"), plain.astype(np.float64)),
    ]


def expected_of(archives):
    return expected_results([(source, np.asarray(scans, dtype=np.float32)) for source, scans in archives])


@pytest.mark.parametrize("rows_per_task", [1, 8, 1000])
def test_archives_give_the_results_of_analyze(client, archives, rows_per_task):
    batch = analyze_files([source for source, _ in archives], rows_per_task=rows_per_task)
    results, failures = computed(batch)
    assert failures.empty, failures["message"].tolist()
    assert_same_results(results, expected_of(archives))


def test_bad_archives_fail_alone(client, tmp_path):
    good = assay_scans(20, seed=55)
    h5 = tmp_path / "bad.h5"
    with h5py.File(h5, "w") as out:
        out.create_dataset("good", data=good, chunks=(4, 1200))
        out.create_dataset("shape", data=np.zeros((3, 1199), dtype=np.float32))
        out.create_dataset("text", data=np.full((2, 1200), b"12", dtype="S2"))
        out.create_dataset("empty", shape=(0, 1200), dtype=np.float32)
        out.create_group("folder")
    truncated = tmp_path / "truncated.h5"
    with h5py.File(truncated, "w") as out:
        out.create_dataset("scans", data=good)
    whole = truncated.read_bytes()
    truncated.write_bytes(whole[: len(whole) // 2])
    (tmp_path / "not-hdf5.h5").write_text("1 2 3\n")
    store = tmp_path / "damaged.zarr"
    zarr.save_array(str(store), good, chunks=(10, 1200))
    (store / "1.0").write_bytes(b"not a compressed chunk")  # rows 10 … 19
    zarr.open_group(str(tmp_path / "group.zarr"), mode="w").create_dataset("strings", data=np.full((2, 1200), "x"))

    names = [f"{h5}::/good", f"{h5}::/missing", f"{h5}::/shape", f"{h5}::/text", f"{h5}::/empty", f"{h5}::/folder",
             str(h5), f"{truncated}::/scans", f"{tmp_path / 'not-hdf5.h5'}::/scans", f"{tmp_path / 'absent.h5'}::/x",
             str(store), f"{tmp_path / 'group.zarr'}::strings", f"{tmp_path / 'group.zarr'}::nothing",
             str(tmp_path / "group.zarr")]
    results, failures = computed(analyze_files(names, rows_per_task=8))

    assert_same_results(results, expected_results([
        (names[0], good, range(20), 0),
        (names[10], good[:10], range(10), 29),
    ]))
    for position in (26, 27):  # the truncated file, and one that is not HDF5
        assert failures.loc[position, "message"].startswith(
            f"{names[position - 19]}: not a readable HDF5 file (nor a Zarr store directory): ")
        failures.loc[position, "message"] = "(HDF5's words)"
    damaged = failures.loc[39:48, "message"]  # rows 10 … 19: one chunk, read by one task although it holds 8 rows
    assert damaged.str.startswith(f"{store}: rows 10–19 cannot be read: ").all()
    failures.loc[39:48, "message"] = "(damaged)"
    pd.testing.assert_frame_equal(failures, failures_table([
        (20, names[1], None, f"{names[1]}: the file holds no dataset /missing"),
        (21, names[2], None, f"{names[2]}: holds an array of shape (3, 1199); expected (1200,) or (N, 1200)"),
        (22, names[3], None, f"{names[3]}: holds values of dtype |S2; expected real numbers"),
        (23, names[4], None, f"{names[4]}: holds no scans"),
        (24, names[5], None, f"{names[5]}: /folder is a group, not a dataset"),
        (25, names[6], None, f"{names[6]}: name the dataset in the HDF5 file, as FILE::/path/to/dataset"),
        (26, names[7], None, "(HDF5's words)"),
        (27, names[8], None, "(HDF5's words)"),
        (28, names[9], None, f"{names[9]}: no such file"),
    ] + [(29 + row, names[10], row, "(damaged)") for row in range(10, 20)] + [
        (49, names[11], None, f"{names[11]}: holds values of dtype <U1; expected real numbers"),
        (50, names[12], None, f"{names[12]}: the store holds no array nothing"),
        (51, names[13], None, f"{names[13]}: the store is a group, not an array; name it as STORE::array"),
    ]))


def test_damaged_mapped_chunks_fail_their_rows(client, tmp_path):
    scans = random_bit_scans(300, seed=58)
    store = tmp_path / "wide.zarr"
    zarr.save_array(str(store), scans, chunks=(256, 1200))
    (store / "0.0").write_bytes(np.random.default_rng(59).bytes(archive_scans.MAPPED_BYTES + 10))  # rows 0 … 255
    whole = (store / "1.0").read_bytes()
    (store / "1.0").write_bytes(whole[: len(whole) // 2])  # cut short: rows 256 … 299
    results, failures = computed(analyze_files([str(store)], rows_per_task=200))
    assert results.empty
    assert failures.index.tolist() == failures["scan"].tolist() == list(range(300))
    messages = failures["message"]
    assert messages.iloc[:256].str.startswith(f"{store}: rows 0–255 cannot be read: ").all()  # a task per chunk
    assert messages.iloc[256:].str.startswith(f"{store}: rows 256–299 cannot be read: the Blosc chunk 1.0 holds"
                                              f" {len(whole) // 2} bytes, but its header announces {len(whole)}").all()


@pytest.mark.parametrize("scheduler", ["threads", "sync"])
def test_analyze_files_runs_without_a_cluster(archives, tmp_path, scheduler):
    """Sized and computed by the local scheduler, with or without a default client."""
    np.save(tmp_path / "more.npy", assay_scans(9, seed=56))
    inputs = archives[:2] + [(str(tmp_path / "more.npy"), assay_scans(9, seed=56))]
    with dask.config.set(scheduler=scheduler):
        results, failures = computed(analyze_files([source for source, _ in inputs], rows_per_task=10))
    assert failures.empty
    assert_same_results(results, expected_of(inputs))


def test_dask_arrays_are_analysed_on_the_cluster(client, archives):
    source, scans = archives[1]
    path, name = source.split("::")
    with h5py.File(path, "r") as file:
        lazy = da.from_array(np.asarray(file[name]), chunks=(16, 1200))
    analysis = scananalysis.analyze(lazy)
    found, area, frame = client.compute([analysis.found, analysis.area, analysis.to_pandas()], sync=True)
    expected = scananalysis.analyze(scans, threads=1)
    np.testing.assert_array_equal(found, expected.found)
    np.testing.assert_array_equal(area.view(np.int32), expected.area.view(np.int32))
    pd.testing.assert_frame_equal(frame, expected.to_pandas(), check_exact=True)


def _zarr_with_metadata(path, scans, changes):
    """A Zarr store of `scans` in chunks of 5 rows, its .zarray then rewritten with `changes` (shape, chunks)."""
    zarr.save_array(str(path), scans, chunks=(5, 1200))
    metadata = json.loads((path / ".zarray").read_text())
    (path / ".zarray").write_text(json.dumps({**metadata, **changes}))
    return str(path)


def test_impossible_zarr_shapes_and_chunks_fail_their_input_and_exit_2(client, tmp_path):
    """zarr takes negative sizes (the input vanished, or ended the batch with an IndexError) and
    divides by a chunk size of 0 (every row failed with "integer modulo by zero")."""
    from .test_distributed_command import command

    scans = assay_scans(10, seed=60)
    zarr.save_array(str(tmp_path / "ok.zarr"), scans, chunks=(5, 1200))
    cases = [({"shape": [-10, 1200]}, "the array's shape (-10, 1200) is not a list of sizes (whole numbers of at"
                                      " least 0)"),
             ({"shape": [10.5, 1200]}, "the array's shape (10.5, 1200) is not a list of sizes (whole numbers of at"
                                       " least 0)"),
             ({"chunks": [0, 1200]}, "the array's chunks (0, 1200) do not fit its shape (10, 1200); expected a whole"
                                     " number of at least 1 for each dimension"),
             ({"chunks": [-5, 1200]}, "the array's chunks (-5, 1200) do not fit its shape (10, 1200); expected a"
                                      " whole number of at least 1 for each dimension"),
             ({"chunks": [5]}, "the array's chunks (5,) do not fit its shape (10, 1200); expected a whole number of"
                               " at least 1 for each dimension"),
             ({"chunks": [True, 1200]}, "the array's chunks (True, 1200) do not fit its shape (10, 1200); expected a"
                                        " whole number of at least 1 for each dimension")]
    bad = [_zarr_with_metadata(tmp_path / f"bad-{number}.zarr", scans, changes)
           for number, (changes, _) in enumerate(cases)]
    good = str(tmp_path / "ok.zarr")
    results, failures = computed(analyze_files([good, *bad], rows_per_task=4))
    assert_same_results(results, expected_results([(good, scans)]))
    pd.testing.assert_frame_equal(failures, failures_table(
        [(10 + number, path, None, f"{path}: {message}") for number, (path, (_, message)) in enumerate(zip(bad, cases))]))
    run = command("--scheduler", client.scheduler.address, "--out", str(tmp_path / "out"), good, bad[0])
    assert run.returncode == 2 and "internal error" not in run.stderr, run.stderr  # once 0, "10 scans, 10 analysed"
    assert f"  {bad[0]}: {cases[0][1]}" in run.stderr.splitlines(), run.stderr


@pytest.mark.parametrize("kind, chunks, rows_per_task, divisions", [
    ("zarr", (10, 1200), 25, (0, 20, 40, 44)),  # two chunks a task, never a chunk cut in two
    ("zarr", (16, 600), 5, (0, 16, 32, 44)),  # a chunk larger than a task is read by one task
    ("hdf5", (16, 1200), 5, (0, 16, 32, 44)),
    ("hdf5", None, 20, (0, 20, 40, 44)),  # contiguous: no chunks to follow
])
def test_tasks_read_whole_storage_chunks(client, tmp_path, kind, chunks, rows_per_task, divisions):
    """Each storage chunk is decoded by one task: a chunk larger than a task was once decoded
    whole by every task that read a part of it (165 s instead of 5 s)."""
    scans = assay_scans(45, seed=61)
    if kind == "zarr":
        zarr.save_array(str(tmp_path / "run.zarr"), scans, chunks=chunks, compressor=zarr.Zlib(level=1))
        source = str(tmp_path / "run.zarr")
    else:
        with h5py.File(tmp_path / "run.h5", "w") as out:
            out.create_dataset("scans", data=scans, chunks=chunks)
        source = f"{tmp_path / 'run.h5'}::/scans"
    batch = analyze_files([source], rows_per_task=rows_per_task)
    assert batch.results.divisions == divisions
    results, failures = computed(batch)
    assert failures.empty
    assert_same_results(results, expected_results([(source, scans)]))


def test_chunks_too_large_to_decode_and_mostly_missing_ones_are_refused(client, tmp_path):
    """A few bytes of metadata must not stand for gigabytes of decoding in each task, nor for
    millions of fill-value scans: such an input fails alone, sized from its metadata only."""
    def store(name, shape, chunks, dtype="<f8", files=()):
        path = tmp_path / name
        zarr.open(str(path), mode="w", shape=shape, chunks=chunks, dtype=dtype, compressor=zarr.Zlib(level=1))
        for chunk in files:
            (path / chunk).write_bytes(b"")  # never read: the input is refused before
        return str(path)

    scans = assay_scans(8, seed=62)
    zarr.save_array(str(tmp_path / "sparse.zarr"), scans, chunks=(2, 1200))
    os.remove(tmp_path / "sparse.zarr" / "1.0")  # rows 2 and 3 read as the fill value, 0
    expected_sparse = scans.copy()
    expected_sparse[2:4] = 0
    h5 = tmp_path / "run.h5"
    with h5py.File(h5, "w") as out:
        out.create_dataset("huge-chunk", shape=(30000, 1200), chunks=(30000, 1200), dtype="<f8")
        out.create_dataset("unwritten", shape=(10**7, 1200), chunks=(8192, 1200), dtype="<f4")
        out.create_dataset("unwritten-contiguous", shape=(10**5, 1200), dtype="<f4")
    names = [store("one-chunk.zarr", (30000, 1200), (30000, 1200), files=["0.0"]),
             store("wide.zarr", (10, 1200), (10, 10**9), dtype="|u1", files=["0.0"]),
             store("single.zarr", (1200,), (10**9,), files=["0"]),
             store("empty-claim.zarr", (10**7, 1200), (8192, 1200)),
             store("mostly-missing.zarr", (8, 1200), (2, 1200), files=["0.0"]),
             f"{h5}::/huge-chunk", f"{h5}::/unwritten", f"{h5}::/unwritten-contiguous",
             str(tmp_path / "sparse.zarr")]
    batch = analyze_files(names)
    results, failures = computed(batch)
    assert_same_results(results, expected_results([(names[-1], expected_sparse, range(8), 8)]))
    bound = "more than the 256 MB a task decodes at once"
    pd.testing.assert_frame_equal(failures, failures_table([
        (0, names[0], None, f"{names[0]}: a storage chunk of shape (30000, 1200) takes 275 MB decoded per row of"
                            f" chunks, {bound}; store it in chunks of at most 27962 rows"),
        (1, names[1], None, f"{names[1]}: a storage chunk of shape (10, 1000000000) takes 38147 MB decoded per row"
                            f" of chunks, {bound}; store it in chunks of at most 1200 samples"),
        (2, names[2], None, f"{names[2]}: a storage chunk of shape (1000000000,) takes 7629 MB decoded per row of"
                            f" chunks, {bound}; store it in chunks of at most 1200 samples"),
        (3, names[3], None, f"{names[3]}: 1221 of its 1221 storage chunks hold no data (they would read as the fill"
                            " value); at most 50% may be missing"),
        (4, names[4], None, f"{names[4]}: 3 of its 4 storage chunks hold no data (they would read as the fill"
                            " value); at most 50% may be missing"),
        (5, names[5], None, f"{names[5]}: a storage chunk of shape (30000, 1200) takes 275 MB decoded per row of"
                            f" chunks, {bound}; store it in chunks of at most 27962 rows"),
        (6, names[6], None, f"{names[6]}: 1221 of its 1221 storage chunks hold no data (they would read as the fill"
                            " value); at most 50% may be missing"),
        (7, names[7], None, f"{names[7]}: 1 of its 1 storage chunks hold no data (they would read as the fill"
                            " value); at most 50% may be missing"),
    ]))
    assert (batch.scans, batch.unreadable) == (8, 8)


def test_external_links_that_lead_nowhere_are_named(client, tmp_path):
    """HDF5 follows an external link when the object is opened: to a missing file h5py found "no
    dataset", and to a FIFO HDF5 waited for a writer forever."""
    os.mkfifo(tmp_path / "fifo.h5")
    scans = assay_scans(3, seed=63)
    with h5py.File(tmp_path / "data.h5", "w") as out:
        out.create_dataset("scans", data=scans)
    with h5py.File(tmp_path / "links.h5", "w") as out:
        out["missing"] = h5py.ExternalLink("absent.h5", "/scans")
        out["nothing-there"] = h5py.ExternalLink("data.h5", "/none")
        out["fifo"] = h5py.ExternalLink("fifo.h5", "/scans")
        out.create_group("entry")["data"] = h5py.ExternalLink("data.h5", "/scans")
    names = [f"{tmp_path / 'links.h5'}::/{name}" for name in ("missing", "nothing-there", "fifo", "entry/data")]
    with fifo_fed([tmp_path / "fifo.h5"]):
        results, failures = computed(analyze_files(names))
    assert_same_results(results, expected_results([(names[3], scans, range(3), 3)]))
    pd.testing.assert_frame_equal(failures, failures_table([
        (0, names[0], None, f"{names[0]}: /missing is an external link to /scans in absent.h5, which cannot be opened"
                            " (a missing file, or no such object in it)"),
        (1, names[1], None, f"{names[1]}: /nothing-there is an external link to /none in data.h5, which cannot be"
                            " opened (a missing file, or no such object in it)"),
        (2, names[2], None, f"{names[2]}: /fifo is an external link into fifo.h5, which is not a regular file"),
    ]))

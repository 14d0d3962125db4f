"""analyze_files on a cluster of worker processes gives scananalysis.analyze's results, bit for bit."""
import numpy as np
import pytest
from .batch_checks import assert_same_results, computed, expected_results, write_scan_file, write_text_rows
from scan_cases import assay_scans, random_bit_scans, special_scans

from scananalysis.distributed import analyze_files
from scananalysis.distributed.planning import TASKS_PER_THREAD
from .conftest import WORKERS


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    """Inputs of every kind as (path, the scans it holds): .npy of float32 and float64, a scan
    saved 1-D, text files of one scan, and rows files in two layouts."""
    folder = tmp_path_factory.mktemp("archive")
    specials, _ = special_scans()
    plain = assay_scans(700, seed=11)
    doubles = assay_scans(150, seed=12).astype(np.float64) * (1 + 1e-9)  # values between floats
    rows = np.concatenate([assay_scans(60, seed=13), random_bit_scans(20, seed=14)])
    rows[~np.isfinite(rows)] = -12.5  # text holds no NaN or ∞
    inputs = []
    for name, scans in (("plain.npy", plain), ("specials.npy", specials), ("doubles.npy", doubles)):
        np.save(folder / name, scans)
        inputs.append((str(folder / name), scans))
    np.save(folder / "single.npy", plain[3])
    inputs.append((str(folder / "single.npy"), plain[3:4]))
    for index, scan in enumerate(assay_scans(7, seed=15)):
        write_scan_file(folder / f"scan-{index}.txt", scan)
        inputs.append((str(folder / f"scan-{index}.txt"), scan[None, :]))
    write_text_rows(folder / "rows.csv", rows)
    inputs.append((str(folder / "rows.csv"), rows))
    write_text_rows(folder / "rows-spaced.txt", rows[:25], separator=", ")
    inputs.append((str(folder / "rows-spaced.txt"), rows[:25]))
    return inputs


@pytest.mark.parametrize("rows_per_task", [1, 23, 5000], ids=["one-scan-tasks", "smaller-than-a-file",
                                                              "larger-than-every-file"])
def test_every_input_kind_equals_analyze(client, archive, rows_per_task):
    inputs = [(path, scans) for path, scans in archive if "/scan-" not in path]  # rows=True: no one-scan files
    if rows_per_task == 1:
        inputs = inputs[3:]  # the small inputs only
    batch = analyze_files([path for path, _ in inputs], rows=True, rows_per_task=rows_per_task)
    results, failures = computed(batch)
    assert failures.empty, failures["message"].tolist()
    assert batch.scans == sum(len(scans) for _, scans in inputs)
    assert_same_results(results, expected_results(inputs))
    if rows_per_task == 5000:
        # Small inputs share tasks, yet every worker thread gets a share of the batch.
        assert WORKERS <= batch.results.npartitions <= WORKERS * TASKS_PER_THREAD + len(inputs)


def test_tasks_follow_rows_per_task(client, archive):
    plain_path, plain = archive[0]
    batch = analyze_files(plain_path, rows_per_task=64)
    assert batch.results.divisions == tuple(range(0, len(plain), 64)) + (len(plain) - 1,)
    results, _ = computed(batch)
    assert_same_results(results, expected_results([(plain_path, plain)]))


def test_one_scan_text_files_without_rows(client, archive):
    inputs = [(path, scans) for path, scans in archive if "/scan-" in path or "single" in path]
    batch = analyze_files([path for path, _ in inputs], rows_per_task=3, client=client)
    results, failures = computed(batch)
    assert failures.empty
    assert batch.results.npartitions == 8  # a small batch: one file to a task, on 3 threads
    assert_same_results(results, expected_results(inputs))


def test_many_one_scan_files_are_spread_over_every_worker(client, tmp_path):
    """Far fewer scans than rows_per_task, but costly ones: packed by cost into equal tasks, 4 per thread."""
    scans = assay_scans(48, seed=16)
    inputs = []
    for index, scan in enumerate(scans):
        write_scan_file(tmp_path / f"scan-{index:02d}.txt", scan)
        inputs.append((str(tmp_path / f"scan-{index:02d}.txt"), scan[None, :]))
    batch = analyze_files([path for path, _ in inputs], client=client)
    assert batch.results.divisions == tuple(range(0, 48, 4)) + (47,)  # 12 tasks of 4 files for 3 threads
    results, failures = computed(batch)
    assert failures.empty
    assert_same_results(results, expected_results(inputs))


def test_relative_paths_are_read_from_the_callers_folder(client, archive, monkeypatch):
    path, scans = archive[1]
    folder, name = path.rsplit("/", 1)
    monkeypatch.chdir(folder)
    results, failures = computed(analyze_files([name]))
    assert failures.empty
    assert_same_results(results, expected_results([(name, scans)]))


@pytest.mark.parametrize("arguments, error, message", [
    (dict(paths=[]), ValueError, "paths is empty"),
    (dict(paths=42), TypeError, "a path or a sequence of paths"),
    (dict(paths=[b"a.npy"]), TypeError, "not bytes"),
    (dict(paths=b"a.npy"), TypeError, "not bytes"),
    (dict(paths=["a.npy"], rows=1), TypeError, "rows must be True or False"),
    (dict(paths=["a.npy"], rows_per_task=0), ValueError, "at least 1"),
    (dict(paths=["a.npy"], rows_per_task=2.5), TypeError, "must be an int"),
    (dict(paths=["a.npy"], rows_per_task=True), TypeError, "not bool"),
])
def test_refuses_wrong_arguments(client, arguments, error, message):
    paths = arguments.pop("paths")
    with pytest.raises(error, match=message):
        analyze_files(paths, **arguments)

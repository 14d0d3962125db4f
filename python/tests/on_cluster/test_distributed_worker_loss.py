"""A worker process killed with SIGKILL in the middle of a batch: the scheduler reruns its tasks
from their paths, and the batch completes with every row exactly once, as without the kill."""
import os
import signal
import time

import numpy as np
import pytest
from .batch_checks import assert_same_results, checked, computed, expected_results
from .conftest import WORKERS
from scan_cases import assay_scans

from scananalysis.distributed import analyze_files

# Text is slow to parse: 100 tasks of some 20 ms each. An HDF5 slice is quick to read: 400 tasks of a
# few ms, each opening the file.
CASES = {"text rows": (4000, 40), "hdf5": (1200, 3)}


def wait_for(condition, seconds=60.0):
    deadline = time.monotonic() + seconds
    while not condition():
        assert time.monotonic() < deadline, "timed out"
        time.sleep(0.005)


def write_input(kind, folder, scans) -> str:
    if kind == "hdf5":
        h5py = pytest.importorskip("h5py")
        with h5py.File(folder / "scans.h5", "w") as out:
            out.create_dataset("entry/scans", data=scans, chunks=(50, 1200), compression="gzip")
        return f"{folder / 'scans.h5'}::/entry/scans"
    (folder / "rows.csv").write_text("".join(",".join(str(value) for value in scan) + "\n" for scan in scans))
    return str(folder / "rows.csv")


@pytest.mark.parametrize("kind", CASES)
def test_a_worker_killed_mid_run_loses_no_row(client, tmp_path, kind):
    rows, rows_per_task = CASES[kind]
    distinct = assay_scans(20, seed=41)
    scans = np.tile(distinct, (rows // len(distinct), 1))
    path = write_input(kind, tmp_path, scans)

    unkilled, unkilled_failures = computed(analyze_files([path], rows=True, rows_per_task=rows_per_task))
    assert unkilled_failures.empty

    batch = analyze_files([path], rows=True, rows_per_task=rows_per_task)
    pids = client.run(os.getpid)
    futures = client.compute(batch.results.to_delayed() + batch.failures.to_delayed())
    results = futures[: batch.results.npartitions]
    wait_for(lambda: sum(future.done() for future in results) >= 5)
    busy = [address for address, keys in client.processing().items() if keys]
    assert busy, "no worker had a task when the kill was due"
    os.kill(pids[busy[0]], signal.SIGKILL)
    unfinished = sum(not future.done() for future in results)
    assert unfinished > 0, "the batch ended before the kill"

    parts = client.gather(futures)
    assert busy[0] not in client.scheduler_info()["workers"], "the killed worker is still registered"
    killed_results, killed_failures = checked(batch, parts)
    assert killed_failures.empty
    positions = killed_results.index.to_numpy()
    assert (np.bincount(positions, minlength=rows) == 5).all() and positions.max() == rows - 1
    assert not killed_results.reset_index().duplicated(["position", "centre"]).any()
    assert_same_results(killed_results, unkilled)
    assert_same_results(killed_results, expected_results([(path, scans)]))
    client.wait_for_workers(WORKERS, timeout=60)  # the nanny's new worker, for the tests that follow
    print(f"killed {busy[0]} with {unfinished} of {len(results)} tasks unfinished")


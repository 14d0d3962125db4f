"""A worker process killed with SIGKILL in the middle of a batch: the scheduler reruns its tasks
from their paths, and the batch completes with every row exactly once, as without the kill."""
import os
import signal
import time

import numpy as np
from .batch_checks import assert_same_results, checked, computed, expected_results
from .conftest import WORKERS
from scan_cases import assay_scans

from scananalysis.distributed import analyze_files

ROWS, ROWS_PER_TASK = 4000, 40  # text is slow to parse: 100 tasks of some 20 ms each


def wait_for(condition, seconds=60.0):
    deadline = time.monotonic() + seconds
    while not condition():
        assert time.monotonic() < deadline, "timed out"
        time.sleep(0.005)


def test_a_worker_killed_mid_run_loses_no_row(client, tmp_path):
    distinct = assay_scans(20, seed=41)
    lines = "".join(",".join(str(value) for value in scan) + "\n" for scan in distinct)
    path = tmp_path / "rows.csv"
    path.write_text(lines * (ROWS // len(distinct)))
    scans = np.tile(distinct, (ROWS // len(distinct), 1))

    unkilled, unkilled_failures = computed(analyze_files([str(path)], rows=True, rows_per_task=ROWS_PER_TASK))
    assert unkilled_failures.empty

    batch = analyze_files([str(path)], rows=True, rows_per_task=ROWS_PER_TASK)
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
    assert (np.bincount(positions, minlength=ROWS) == 5).all() and positions.max() == ROWS - 1
    assert not killed_results.reset_index().duplicated(["position", "centre"]).any()
    assert_same_results(killed_results, unkilled)
    assert_same_results(killed_results, expected_results([(str(path), scans)]))
    client.wait_for_workers(WORKERS, timeout=60)  # the nanny's new worker, for the tests that follow
    print(f"killed {busy[0]} with {unfinished} of {len(results)} tasks unfinished")


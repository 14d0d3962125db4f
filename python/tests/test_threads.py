"""Python threads: calls from several at once, and the GIL released meanwhile."""
import threading
import time

import numpy as np
from results_file import assert_same_bits
from scan_cases import assay_scans, special_scans

import scananalysis

FIELDS = ("display", "found", "peak_pos", "peak_start", "peak_end", "area")


def test_two_python_threads_calling_at_once_get_the_results_of_one():
    batches = [np.tile(assay_scans(500, seed=21), (6, 1)), np.concatenate([special_scans()[0]] * 20)]
    expected = [{name: getattr(scananalysis.analyze(batch, threads=1), name) for name in FIELDS}
                for batch in batches]
    results = [[], []]
    start = threading.Barrier(2)

    def analyze(which):
        start.wait()
        for threads in (1, 3, 1, 2):
            results[which].append(scananalysis.analyze(batches[which], threads=threads))
            results[which].append(scananalysis.advise(batches[which], variant="f", gain=9, threshold=1500,
                                                      target=3000))

    workers = [threading.Thread(target=analyze, args=(which,)) for which in (0, 1)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    for which in (0, 1):
        advice = scananalysis.advise(batches[which], variant="f", gain=9, threshold=1500, target=3000)
        for n, result in enumerate(results[which]):
            if isinstance(result, scananalysis.Analysis):
                assert_same_bits(result, expected[which], f"batch {which}, call {n}")
            else:
                np.testing.assert_array_equal(result.suggest_gain, advice.suggest_gain)
                np.testing.assert_array_equal(result.scan_again, advice.scan_again)


def test_other_python_threads_run_while_an_analysis_does():
    # One stretch of the bulk call, on one thread: about a tenth of a second.
    scans = np.tile(assay_scans(1000, seed=22), (30, 1))
    go, done = threading.Event(), threading.Event()

    def analyze():
        go.wait()
        scananalysis.analyze(scans, threads=1)
        done.set()

    worker = threading.Thread(target=analyze)
    worker.start()
    began = last = time.perf_counter()
    longest_pause = 0.0
    go.set()
    while not done.is_set():
        now = time.perf_counter()
        longest_pause = max(longest_pause, now - last)
        last = now
    ended = time.perf_counter()
    longest_pause = max(longest_pause, ended - last)
    worker.join()
    # Held, the GIL would stop this loop for the whole call.
    assert longest_pause < 0.5 * (ended - began), f"this thread stood still {longest_pause:.3f} s of {ended - began:.3f} s"

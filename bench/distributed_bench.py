"""scananalysis.distributed on local clusters of 1, 2 and 4 worker processes of one thread each,
on a generated .npy of 1,000,000 scans, beside scananalysis.analyze on the same data in one
process, in rounds run back to back; ratios are taken within each round, medians over the rounds.
The file is deleted at the end. bench/distributed-run.sh builds what it needs and runs it.

    python distributed_bench.py --folder DIR [--scans N] [--rounds N] [--rows-per-task N] [--out FILE]
"""
import os
import shutil
import statistics
import sys
import tempfile
import time
from datetime import datetime, timezone

import dask
import distributed
import numpy as np

import scananalysis
from scananalysis.distributed import analyze_files, part_files

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_options import ROWS_PER_TASK, SCANS, parse, publish  # noqa: E402
from machine import processor  # noqa: E402
from python_bench import assay_scans  # noqa: E402  (the scans of the package's own benchmark)

WORKERS = (1, 2, 4)
SCAN_BYTES = 1200 * 4
DISTINCT_SCANS = 8192  # generated once, then repeated through the file
SPARE_BYTES = 4 << 30  # left free on the disk besides the file


def write_scans(path, count):
    distinct = assay_scans(DISTINCT_SCANS)
    array = np.lib.format.open_memmap(path, mode="w+", dtype=np.float32, shape=(count, 1200))
    for first in range(0, count, DISTINCT_SCANS):
        rows = min(DISTINCT_SCANS, count - first)
        array[first : first + rows] = distinct[:rows]
    array.flush()
    del array


def in_one_process(path):
    """Seconds for scananalysis.analyze on one thread over the whole file, alone and with
    to_pandas, and the number of peaks found."""
    scans = np.load(path, mmap_mode="r")
    began = time.perf_counter()
    analysis = scananalysis.analyze(scans, threads=1)
    analysed = time.perf_counter()
    analysis.to_pandas()
    return analysed - began, time.perf_counter() - began, int(analysis.found.sum())


def on_cluster(client, path, rows_per_task, out, peaks):
    """Seconds for the batch's results frame reduced on the workers (the peaks found), and for
    the command's path: the workers writing CSV part files."""
    began = time.perf_counter()
    batch = analyze_files([path], rows_per_task=rows_per_task, client=client)
    found = client.compute(batch.results["found"].sum()).result()
    framed = time.perf_counter() - began
    assert found == peaks
    rows = 5 * batch.scans
    refusal = part_files.claim_directory(out)
    assert refusal is None, refusal
    began = time.perf_counter()
    batch = analyze_files([path], rows_per_task=rows_per_task, client=client)
    written = client.gather(client.compute(part_files.writes(batch, out)))
    parts = time.perf_counter() - began
    assert sum(part.results for part in written) == rows
    shutil.rmtree(out)
    return framed, parts


def main():
    options = parse(__doc__, SCANS, ROWS_PER_TASK, folder="where the .npy is written (and deleted)")

    os.makedirs(options.folder, exist_ok=True)
    scans, note = options.scans, ""
    free = shutil.disk_usage(options.folder).free
    if scans * SCAN_BYTES + SPARE_BYTES > free:
        scans = max(DISTINCT_SCANS, (free - SPARE_BYTES) // SCAN_BYTES // DISTINCT_SCANS * DISTINCT_SCANS)
        note = (f"Scaled down from {options.scans:,} to {scans:,} scans: the disk had "
                f"{free / 2**30:.1f} GiB free.\n\n")
    path = os.path.join(os.path.abspath(options.folder), "bench-scans.npy")
    clusters = []
    try:
        write_scans(path, scans)
        for workers in WORKERS:
            cluster = distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                               dashboard_address=":0")
            clusters.append((workers, cluster, distributed.Client(cluster, set_as_default=False)))
        in_one_process(path)  # the pages of the file and the code, once
        for _, _, client in clusters:  # and every worker's imports
            client.compute(analyze_files([path], rows_per_task=options.rows_per_task, client=client)
                           .results.partitions[: len(clusters) * 4]).result()
        rounds = []
        for number in range(options.rounds):
            alone, with_frame, peaks = in_one_process(path)
            measured = {"analyze": alone, "analyze + to_pandas": with_frame}
            for workers, _, client in clusters:
                with tempfile.TemporaryDirectory(dir=os.path.dirname(path)) as out:
                    measured[workers] = on_cluster(client, path, options.rows_per_task, os.path.join(out, "parts"),
                                                   peaks)
            rounds.append(measured)
            print(f"round {number + 1}: " + ", ".join(f"{key}: {value}" for key, value in measured.items()),
                  file=sys.stderr)
    finally:
        for _, cluster, client in clusters:
            client.close()
            cluster.close()
        if os.path.exists(path):
            os.remove(path)

    table = report(rounds, scans, options.rows_per_task, note)
    publish(options, table, "distributed-benchmark")


def report(rounds, scans, rows_per_task, note):
    def median(values):
        return statistics.median(values)

    alone = median(r["analyze"] for r in rounds)
    with_frame = median(r["analyze + to_pandas"] for r in rounds)
    lines = [
        f"Machine: {processor()}, {os.cpu_count()} cores, shared with other work; "
        f"{datetime.now(timezone.utc):%Y-%m-%d}.",
        "",
        f"{note}scananalysis.distributed on a .npy of {scans:,} scans ({scans * SCAN_BYTES / 1e9:.1f} GB, in the page "
        f"cache), {rows_per_task} scans per task ({-(-scans // rows_per_task)} tasks); local clusters of worker "
        f"processes with one thread each. {len(rounds)} rounds, each running every case back to back; medians, "
        "speedups and ratios taken within each round.",
        "",
        "| workers | results reduced: s | scans/s | speedup | target ≥ 3× at 4 | CSV parts: s | scans/s | speedup |",
        "|---:|---:|---:|---:|---|---:|---:|---:|",
    ]
    for workers in WORKERS:
        framed = median(r[workers][0] for r in rounds)
        parts = median(r[workers][1] for r in rounds)
        speedup = median(r[1][0] / r[workers][0] for r in rounds)
        parts_speedup = median(r[1][1] / r[workers][1] for r in rounds)
        target = ("met" if speedup >= 3 else "NOT met") if workers == 4 else ""
        lines.append(f"| {workers} | {framed:.2f} | {scans / framed:,.0f} | {speedup:.2f} | {target} | {parts:.2f} | "
                     f"{scans / parts:,.0f} | {parts_speedup:.2f} |")
    one_worker = median(r[1][0] / r["analyze"] for r in rounds)
    one_worker_frame = median(r[1][0] / r["analyze + to_pandas"] for r in rounds)
    lines += [
        "",
        f"In one process on one thread: scananalysis.analyze {alone:.2f} s ({scans / alone:,.0f} scans/s); "
        f"with Analysis.to_pandas() {with_frame:.2f} s.",
        f"One worker takes {one_worker:.2f}× the time of analyze alone for the reduced results, and "
        f"{one_worker_frame:.2f}× that of analyze with to_pandas.",
        "",
    ]
    return "\n".join(lines)


if __name__ == "__main__":
    main()

"""Archives as arrays: scananalysis.distributed on a 4-worker local cluster over the same 1,000,000
generated scans as a .npy, an HDF5 dataset (chunked, uncompressed) and a Zarr array (Blosc, zarr's
default compressor), and the dask-array path (scananalysis.analyze of a dask array of the same scans,
held in memory) on the threaded scheduler with 1 and 8 threads, in rounds run back to back; ratios are taken within each round,
medians over the rounds. The files are deleted at the end. bench/distributed-run.sh --archives
builds what it needs and runs it.

    python archive_bench.py --folder DIR [--scans N] [--rounds N] [--rows-per-task N] [--out FILE] [--readme]
"""
import os
import shutil
import statistics
import sys
import time
from datetime import datetime, timezone

import dask.array as da
import distributed
import h5py
import numpy as np
import zarr

import scananalysis
from scananalysis.distributed import analyze_files

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_options import ROWS_PER_TASK, SCANS, parse, publish  # noqa: E402
from distributed_bench import DISTINCT_SCANS, SCAN_BYTES, write_scans  # noqa: E402
from machine import processor  # noqa: E402
from python_bench import assay_scans  # noqa: E402

WORKERS = 4
THREADS = (1, 8)
HDF5_CHUNK_ROWS = 1024  # 4.9 MB chunks
SPARE_BYTES = 4 << 30  # left free on the disk besides the three files
FORMATS = ("npy", "hdf5", "zarr")


def write_archives(npy: str, hdf5: str, store: str, count: int, rows_per_task: int):
    """The .npy's scans copied into an HDF5 dataset and a Zarr array, a task's rows at a time."""
    scans = np.load(npy, mmap_mode="r")
    with h5py.File(hdf5, "w") as out:
        dataset = out.create_dataset("entry/data/scans", shape=scans.shape, dtype=np.float32,
                                     chunks=(HDF5_CHUNK_ROWS, 1200))
        array = zarr.open_array(store, mode="w", shape=scans.shape, dtype=np.float32, chunks=(rows_per_task, 1200))
        for first in range(0, count, rows_per_task):
            rows = np.asarray(scans[first : first + rows_per_task])
            dataset[first : first + len(rows)] = rows
            array[first : first + len(rows)] = rows
    return {"npy": npy, "hdf5": f"{hdf5}::/entry/data/scans", "zarr": store}


def on_cluster(client, source: str, rows_per_task: int, peaks: int) -> float:
    """Seconds for the batch's results reduced on the workers (the peaks found), sizing included."""
    began = time.perf_counter()
    batch = analyze_files([source], rows_per_task=rows_per_task, client=client)
    found = client.compute(batch.results["found"].sum()).result()
    seconds = time.perf_counter() - began
    assert found == peaks, (source, found, peaks)
    return seconds


def in_memory_scans(count: int):
    """A dask array of the `count` scans the .npy holds, in chunks of DISTINCT_SCANS that all show
    the same in-memory block of them, without reading a file."""
    distinct = da.from_array(assay_scans(DISTINCT_SCANS), chunks=(DISTINCT_SCANS, 1200))
    whole, rest = divmod(count, DISTINCT_SCANS)
    return da.concatenate([distinct] * whole + ([distinct[:rest]] if rest else []))


def dask_array_path(scans, threads: int, peaks: int) -> float:
    """Seconds for scananalysis.analyze of a dask array, reduced on the threaded scheduler."""
    began = time.perf_counter()
    found = scananalysis.analyze(scans).found.sum().compute(scheduler="threads", num_workers=threads)
    seconds = time.perf_counter() - began
    assert found == peaks
    return seconds


def main():
    options = parse(__doc__, SCANS, ROWS_PER_TASK, folder="where the files are written (and deleted)")

    os.makedirs(options.folder, exist_ok=True)
    folder = os.path.abspath(options.folder)
    scans, note = options.scans, ""
    free = shutil.disk_usage(folder).free
    if 3 * scans * SCAN_BYTES + SPARE_BYTES > free:
        scans = max(DISTINCT_SCANS, (free - SPARE_BYTES) // (3 * SCAN_BYTES) // DISTINCT_SCANS * DISTINCT_SCANS)
        note = f"Scaled down from {options.scans:,} to {scans:,} scans: the disk had {free / 2**30:.1f} GiB free.\n\n"
    npy, hdf5, store = (os.path.join(folder, name) for name in ("scans.npy", "scans.h5", "scans.zarr"))
    rounds = []
    try:
        write_scans(npy, scans)
        sources = write_archives(npy, hdf5, store, scans, options.rows_per_task)
        peaks = int(scananalysis.analyze(np.load(npy, mmap_mode="r"), threads=8).found.sum())
        lazy = in_memory_scans(scans)
        assert scananalysis.analyze(lazy, threads=8).found.sum().compute() == peaks
        with distributed.LocalCluster(n_workers=WORKERS, threads_per_worker=1, processes=True,
                                      dashboard_address="127.0.0.1:0", host="127.0.0.1") as cluster, \
                distributed.Client(cluster, set_as_default=False) as client:
            for source in sources.values():  # every worker's imports, and the files' pages
                on_cluster(client, source, options.rows_per_task, peaks)
            for number in range(options.rounds):
                measured = {kind: on_cluster(client, sources[kind], options.rows_per_task, peaks) for kind in FORMATS}
                for threads in THREADS:
                    measured[threads] = dask_array_path(lazy, threads, peaks)
                rounds.append(measured)
                print(f"round {number + 1}: " + ", ".join(f"{key}: {value:.2f}" for key, value in measured.items()),
                      file=sys.stderr)
    finally:
        for path in (npy, hdf5):
            if os.path.exists(path):
                os.remove(path)
        shutil.rmtree(store, ignore_errors=True)

    table = report(rounds, scans, options.rows_per_task, note)
    publish(options, table, "archive-benchmark")


def report(rounds, scans, rows_per_task, note):
    def median(values):
        return statistics.median(values)

    lines = [
        f"Machine: {processor()}, {os.cpu_count()} cores, shared with other work (load average "
        f"{os.getloadavg()[1]:.1f} over the last 5 minutes at the end); {datetime.now(timezone.utc):%Y-%m-%d}.",
        "",
        f"{note}The same {scans:,} scans ({scans * SCAN_BYTES / 1e9:.1f} GB as float32, in the page cache) as a .npy, "
        f"an HDF5 dataset (chunks of {HDF5_CHUNK_ROWS} scans, uncompressed) and a Zarr array (chunks of "
        f"{rows_per_task} scans, Blosc); {rows_per_task} scans per task ({-(-scans // rows_per_task)} tasks) on a "
        f"local cluster of {WORKERS} worker processes with one thread each, the results reduced on the workers "
        f"(`batch.results[\"found\"].sum()`, sizing included). {len(rounds)} rounds, each running every case "
        "back to back; medians, ratios taken within each round.",
        "",
        "| input | s | scans/s | rate / .npy rate | target ≥ 0.8 |",
        "|---|---:|---:|---:|---|",
    ]
    for kind in FORMATS:
        seconds = median(r[kind] for r in rounds)
        ratio = median(r["npy"] / r[kind] for r in rounds)
        target = "" if kind == "npy" else ("met" if ratio >= 0.8 else "NOT met")
        lines.append(f"| {kind} | {seconds:.2f} | {scans / seconds:,.0f} | {ratio:.2f} | {target} |")
    speedup = median(r[1] / r[8] for r in rounds)
    lines += [
        "",
        f"scananalysis.analyze of the same {scans:,} scans as a dask array (chunks of {DISTINCT_SCANS} scans, each a "
        "view of one in-memory block of them, so that no file is read), `found.sum()` computed on the threaded "
        "scheduler:",
        "",
        "| threads | s | scans/s | speedup | target ≥ 5× at 8 |",
        "|---:|---:|---:|---:|---|",
    ]
    for threads in THREADS:
        seconds = median(r[threads] for r in rounds)
        ratio = median(r[1] / r[threads] for r in rounds)
        target = ("met" if speedup >= 5 else "NOT met") if threads == 8 else ""
        lines.append(f"| {threads} | {seconds:.2f} | {scans / seconds:,.0f} | {ratio:.2f} | {target} |")
    lines.append("")
    return "\n".join(lines)


if __name__ == "__main__":
    main()

"""The stored-scan reader on a CSV of 100,000 assay-like scans (1200 numbers with one decimal a
row): the reader alone on one thread (scananalysis._core from memory, and the C++ benchmark when
given), and scananalysis.distributed with rows=True on the CSV beside the same scans as .npy, on
local clusters of 1 and 2 worker processes of one thread each. Rounds run every case back to
back; ratios are taken within each round, medians over the rounds. The files are deleted at the end.
bench/reader-run.sh builds what it needs and runs it.

    python reader_bench.py --folder DIR [--rows N] [--rounds N] [--cpp-bench PATH] [--out FILE] [--readme]
"""
import os
import statistics
import subprocess
import sys
import time

import distributed
import numpy as np

from scananalysis import _core
from scananalysis.distributed import analyze_files

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_options import parse, publish  # noqa: E402
from machine import processor  # noqa: E402
from python_bench import assay_scans  # noqa: E402  (the scans of the package's own benchmark)

WORKERS = (1, 2)
DISTINCT_ROWS = 1000


def write_inputs(folder, rows):
    """The CSV (DISTINCT_ROWS distinct rows, repeated) and a .npy of the float32 scans it holds."""
    distinct = np.round(assay_scans(DISTINCT_ROWS).astype(np.float64), 1)
    text = "".join(",".join(f"{value:.1f}" for value in row) + "\n" for row in distinct).encode("ascii")
    csv, npy = os.path.join(folder, "bench-scans.csv"), os.path.join(folder, "bench-scans.npy")
    with open(csv, "wb") as out:
        for first in range(0, rows, DISTINCT_ROWS):
            count = min(DISTINCT_ROWS, rows - first)
            out.write(text if count == DISTINCT_ROWS else text[: _line_start(text, count)])
    scans = np.lib.format.open_memmap(npy, mode="w+", dtype=np.float32, shape=(rows, 1200))
    for first in range(0, rows, DISTINCT_ROWS):
        count = min(DISTINCT_ROWS, rows - first)
        scans[first : first + count] = distinct[:count].astype(np.float32)
    scans.flush()
    del scans
    return csv, npy


def _line_start(text, line):
    at = 0
    for _ in range(line):
        at = text.index(b"\n", at) + 1
    return at


def reader_alone(path, rows):
    """Seconds for the reader on one thread over the CSV (in the page cache), through the row pipeline."""
    began = time.perf_counter()
    with open(path, "rb") as stream:
        scans, failures = _core.read_text_rows(stream.fileno(), 0, 1, rows, 1)
    took = time.perf_counter() - began
    assert len(scans) == rows and not failures
    return took


def on_cluster(client, path, rows):
    """Seconds for a batch's results reduced on the workers (the peaks found)."""
    began = time.perf_counter()
    batch = analyze_files([path], rows=path.endswith(".csv"), client=client)
    client.compute(batch.results["found"].sum()).result()
    took = time.perf_counter() - began
    assert batch.scans == rows
    return took


def cpp_reader_rate(program):
    """Bytes per second of the C++ benchmark's parseRowsFromMemory (one thread)."""
    run = subprocess.run([program, "--benchmark_filter=^parseRowsFromMemory$", "--benchmark_min_time=1",
                          "--benchmark_format=csv"], capture_output=True, text=True, check=True)
    header, *rows = [line.split(",") for line in run.stdout.splitlines() if line.startswith(("name", '"parse'))]
    return float(rows[0][header.index("bytes_per_second")])


def main():
    options = parse(__doc__, ("--rows", {"type": int, "default": 100_000}),
                    ("--cpp-bench", {"help": "the scan-reader-bench program, run in each round"}),
                    folder="where the CSV and the .npy are written (and deleted)")
    os.makedirs(options.folder, exist_ok=True)
    csv = npy = None
    clusters = []
    try:
        csv, npy = write_inputs(os.path.abspath(options.folder), options.rows)
        csv_bytes = os.path.getsize(csv)
        for workers in WORKERS:
            cluster = distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                               dashboard_address="127.0.0.1:0", host="127.0.0.1")
            clusters.append((workers, cluster, distributed.Client(cluster, set_as_default=False)))
        for _, _, client in clusters:  # every worker's imports and the files' pages, once
            on_cluster(client, npy, options.rows)
            on_cluster(client, csv, options.rows)
        rounds = []
        for number in range(options.rounds):
            measured = {"reader": reader_alone(csv, options.rows)}
            if options.cpp_bench:
                measured["cpp"] = cpp_reader_rate(options.cpp_bench)
            for workers, _, client in clusters:
                measured[workers] = (on_cluster(client, csv, options.rows), on_cluster(client, npy, options.rows))
            rounds.append(measured)
            print(f"round {number + 1}: {measured}", file=sys.stderr)
    finally:
        for _, cluster, client in clusters:
            client.close()
            cluster.close()
        for path in (csv, npy):
            if path and os.path.exists(path):
                os.remove(path)
    publish(options, report(rounds, options.rows, csv_bytes), "reader-benchmark")


def report(rounds, rows, csv_bytes):
    median = statistics.median
    reader = median(r["reader"] for r in rounds)
    lines = [
        f"Machine: {processor()}, {os.cpu_count()} cores, shared with other work.",
        "",
        f"A CSV of {rows:,} assay-like scans ({csv_bytes / 1e6:,.0f} MB, 1200 numbers with one decimal a row) and the "
        f"same scans as a .npy of float32. {len(rounds)} rounds, each running every case back to back; medians, "
        "ratios taken within each round.",
        "",
        "| the reader alone, one thread | s | MB/s | target |",
        "|---|---:|---:|---|",
        f"| scananalysis._core.read_text_rows, threads=1, from the file in the page cache | {reader:.2f} | {csv_bytes / reader / 1e6:,.0f} | "
        f"≥ 700 MB/s: {'met' if csv_bytes / reader / 1e6 >= 700 else 'NOT met'} |",
    ]
    if all("cpp" in r for r in rounds):
        cpp = median(r["cpp"] for r in rounds) / 1e6
        lines.append(f"| C++ parseRows (scan-reader-bench: a 100,000-row CSV of the same kind, in slices of 8,192 rows) | | {cpp:,.0f} | "
                     f"≥ 700 MB/s: {'met' if cpp >= 700 else 'NOT met'} |")
    lines += [
        "",
        "| workers | CSV with rows=True: s | scans/s per worker | .npy: s | scans/s per worker | CSV ÷ .npy rate | target ≥ 0.5 |",
        "|---:|---:|---:|---:|---:|---:|---|",
    ]
    for workers in WORKERS:
        text = median(r[workers][0] for r in rounds)
        binary = median(r[workers][1] for r in rounds)
        ratio = median(r[workers][1] / r[workers][0] for r in rounds)
        lines.append(f"| {workers} | {text:.2f} | {rows / text / workers:,.0f} | {binary:.2f} | "
                     f"{rows / binary / workers:,.0f} | {ratio:.2f} | {'met' if ratio >= 0.5 else 'NOT met'} |")
    lines.append("")
    return "\n".join(lines)


if __name__ == "__main__":
    main()

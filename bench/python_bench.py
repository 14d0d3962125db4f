"""The Python package against the C++ benchmark: scananalysis.analyze on 100,000
generated scans with k = 1, 2, 4 and 8 threads, and processScan's rate in the
C++ benchmark (scan-bench: ProcessScan at a 1,000-count baseline, and
ProcessScanStream over 10,000 different scans), in rounds run
back to back; ratios are taken within each round, medians over the rounds.
bench/python-run.sh builds what it needs and runs it.

    python python_bench.py --scan-bench PATH [--rounds N] [--scans N] [--out FILE]
"""
import csv
import io
import os
import platform
import statistics
import subprocess
import sys
import time
from datetime import datetime, timezone

import numpy as np

import scananalysis
from bench_options import parse
from machine import processor
from readme_tables import write_table

THREADS = (1, 2, 4, 8)
# As bench/assay_scan.hpp: a bump above the baseline on each window centre,
# sigma 15 scan positions, noise of 2 % of the baseline.
PEAK_HEIGHTS = (2000.0, 6000.0, 12000.0, 4000.0, 8000.0)


def assay_scans(count, baseline=1000.0, seed=5):
    positions = np.arange(1200, dtype=np.float64)
    bumps = sum(height * np.exp(-(positions - (4.8 * 40.0 * (w + 1) + 2.3)) ** 2 / (2.0 * 15.0**2))
                for w, height in enumerate(PEAK_HEIGHTS))
    random = np.random.default_rng(seed)
    scans = np.empty((count, 1200), dtype=np.float32)
    for first in range(0, count, 10000):
        rows = slice(first, min(count, first + 10000))
        noise = random.normal(0.0, 0.02 * baseline, (rows.stop - rows.start, 1200))
        scans[rows] = baseline + bumps + noise
    return scans


def cpp_process_scan_rates(scan_bench):
    """Analyses per second of processScan in the C++ benchmark: of its one scan
    over and over ("cpp"), and of 10,000 different scans in turn ("cpp stream")."""
    run = subprocess.run([scan_bench, "--benchmark_filter=^ProcessScan(/baseline:1000|Stream)$",
                          "--benchmark_min_time=0.3", "--benchmark_format=csv"],
                         capture_output=True, text=True, check=True)
    rates = {}
    for row in csv.reader(io.StringIO(run.stdout)):
        if row and row[0] in ("ProcessScan/baseline:1000", "ProcessScanStream"):
            real_time, unit = float(row[2]), row[4]
            key = "cpp" if row[0] == "ProcessScan/baseline:1000" else "cpp stream"
            rates[key] = 1.0 / (real_time * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[unit])
    return rates


def python_rate(scans, threads, calls=1):
    began = time.perf_counter()
    for _ in range(calls):
        scananalysis.analyze(scans, threads=threads)
    return calls * len(scans) / (time.perf_counter() - began)


def main():
    options = parse(__doc__, ("--scan-bench", {"required": True}), ("--scans", {"type": int, "default": 100_000}),
                    rounds=21)

    scans = assay_scans(options.scans)
    reference = scananalysis.analyze(scans[:1])
    assert reference.found.all(), "the generated scans should have a peak in every window"
    python_rate(scans, 1)  # touches the pages and the code once
    # A few scans analysed over and over stay in the cache, as the C++ benchmark's one scan does.
    cached = scans[:400].copy()
    rounds = []
    for _ in range(options.rounds):
        row = cpp_process_scan_rates(options.scan_bench)
        # Untimed, as Google Benchmark's own first runs are: the first large call after the
        # other process has run is the slowest (fresh pages for the results).
        python_rate(scans, 1)
        for k in THREADS:
            row[k] = python_rate(scans, k)
        row["cached"] = python_rate(cached, 1, calls=250)
        rounds.append(row)
        print("round:", ", ".join(f"{k}: {v:,.0f}/s" for k, v in row.items()), file=sys.stderr, flush=True)

    def median(values):
        return statistics.median(list(values))

    def verdict(met):
        return "met" if met else "**not met**"

    one_vs_cpp = median(r[1] / r["cpp"] for r in rounds)
    lines = [
        f"Python {platform.python_version()}, NumPy {np.__version__}; {options.scans:,} generated scans; "
        f"{options.rounds} rounds, each running the C++ benchmark, then (after one untimed call) k = 1, 2, 4, 8 and the cached scans back to back; "
        "medians, ratios taken within each round.",
        "",
        "| subject | analyses/s | ratio | target |",
        "|---|---:|---:|---|",
        f"| C++ benchmark, processScan of one scan | {median(r['cpp'] for r in rounds):,.0f} | 1.00 | |",
        f"| C++ benchmark, processScan of 10,000 different scans in turn "
        f"| {median(r['cpp stream'] for r in rounds):,.0f} | {median(r['cpp stream'] / r['cpp'] for r in rounds):.2f} | |",
        f"| scananalysis.analyze, 1 thread | {median(r[1] for r in rounds):,.0f} | {one_vs_cpp:.2f} "
        f"| ≥ 0.9: {verdict(one_vs_cpp >= 0.9)} |",
        f"| scananalysis.analyze, 1 thread, 400 of the scans 250 times (in the cache) "
        f"| {median(r['cached'] for r in rounds):,.0f} | {median(r['cached'] / r['cpp'] for r in rounds):.2f} | |",
        "",
        f"scananalysis.analyze on one thread / C++ processScan of 10,000 different scans: "
        f"{median(r[1] / r['cpp stream'] for r in rounds):.2f}.",
        "",
        "| threads k | analyses/s | speedup over 1 thread | target ≥ 0.8·k |",
        "|---:|---:|---:|---|",
    ]
    for k in THREADS:
        speedup = median(r[k] / r[1] for r in rounds)
        target = "" if k == 1 else f"{0.8 * k:.1f}: {verdict(speedup >= 0.8 * k)}"
        lines.append(f"| {k} | {median(r[k] for r in rounds):,.0f} | {speedup:.2f} | {target} |")
    table = "\n".join(lines)
    print(table)
    machine = f"Machine: {processor()}, {os.cpu_count()} cores; {datetime.now(timezone.utc):%Y-%m-%d}.\n\n"
    if options.out:
        with open(options.out, "w") as out:
            out.write("## Python benchmark\n\n`bench/python-run.sh` runs it; this is its latest table.\n\n")
            out.write(machine + table + "\n")
    if options.readme:
        write_table("python-benchmark", machine + table)


if __name__ == "__main__":
    main()

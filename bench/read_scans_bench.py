"""read_scans on native threads: a CSV of 200,000 assay-like scans (1200 numbers with one decimal
a row) with rows=True, and the same scans as a .npy of float32, each read with threads=1 and
threads=8 in alternating rounds, the files in the page cache; ratios are taken within each
round, medians over the rounds. The files are written to --folder and deleted at the end.
bench/read-scans-run.sh builds what it needs and runs it.

    python read_scans_bench.py --folder DIR [--rows N] [--rounds N] [--out FILE] [--readme]
"""
import os
import sys
import time

import scananalysis

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_options import parse, publish  # noqa: E402
from speedup_table import machine_line, speedup_table  # noqa: E402
from reader_bench import write_inputs  # noqa: E402  (the reader benchmark's CSV and .npy)

THREADS = (1, 8)


def seconds(path, rows, threads):
    """(wall seconds, CPU seconds of the process: user and system) of one read_scans."""
    cpu = os.times()
    began = time.perf_counter()
    scans, failures = scananalysis.read_scans(path, rows=rows, threads=threads)
    took = time.perf_counter() - began
    after = os.times()
    assert not failures and len(scans) > 0
    return took, after.user + after.system - cpu.user - cpu.system


def main():
    options = parse(__doc__, ("--rows", {"type": int, "default": 200_000}), rounds=7,
                    folder="where the CSV and the .npy are written (and deleted)")
    os.makedirs(options.folder, exist_ok=True)
    load_before = os.getloadavg()[1]
    csv = npy = None
    try:
        csv, npy = write_inputs(os.path.abspath(options.folder), options.rows)
        inputs = {"csv": (csv, True), "npy": (npy, False)}
        for path, rows in inputs.values():  # the pages of the files and of a result, once
            seconds(path, rows, 8)
        rounds = []
        for number in range(options.rounds):
            # Alternating which thread count goes first, so that neither always runs after the other.
            order = THREADS if number % 2 == 0 else THREADS[::-1]
            measured = {(kind, k): seconds(path, rows, k) for kind, (path, rows) in inputs.items() for k in order}
            rounds.append(measured)
            print(f"round {number + 1}: " + ", ".join(f"{kind} {k}: {s[0]:.2f} s" for (kind, k), s in measured.items()),
                  file=sys.stderr, flush=True)
        sizes = {kind: os.path.getsize(path) for kind, (path, _) in inputs.items()}
    finally:
        for path in (csv, npy):
            if path and os.path.exists(path):
                os.remove(path)
    publish(options, report(rounds, options.rows, sizes, load_before), "read-scans-benchmark")


def report(rounds, rows, sizes, load_before):
    lines = [
        machine_line(load_before),
        "",
        f"`scananalysis.read_scans` of {rows:,} assay-like scans: a CSV with rows=True ({sizes['csv'] / 1e6:,.0f} MB) "
        f"and a .npy of float32 ({sizes['npy'] / 1e6:,.0f} MB), in the page cache. {len(rounds)} rounds, each reading "
        "both with threads=1 and threads=8, the order alternating; medians, ratios taken within each round.",
        "",
        *speedup_table(rounds, sizes, {"csv": 5.0}, "threads=1", "threads=8"),
        "",
    ]
    return "\n".join(lines)


if __name__ == "__main__":
    main()

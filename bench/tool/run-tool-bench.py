#!/usr/bin/env python3
"""The scan-analysis tool's benchmark, beside the tool of an older commit built from git, in one run.

On generated inputs (a CSV of 100,000 assay-like scans, one per line, and the same scans as a
NumPy float32 array) it measures, in rounds that run every case back to back:
  - scans/s of today's and of the older tool on the CSV, and of today's on the .npy, at 1, 2, 4, 8 jobs;
  - the readers alone on one thread, in MB/s;
  - when the first result line comes out;
  - the CSV file and 1,000,000 scans piped from a generator, each in a 64 MB heap.
Prints the table of medians and ratios, writes it to bench/tool/latest-results.md and puts it into
bench/README.md between the tool-benchmark marker comments.

  bench/tool/run-tool-bench.py [--quick] [--rounds N] [--baseline COMMIT]
"""
import argparse
import hashlib
import os
import re
import statistics
import subprocess
import sys
import time

from tool_runs import HERE, Tool, generate, log, older_tool, run

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from machine import processor  # noqa: E402
from readme_tables import write_table  # noqa: E402
JOBS = [1, 2, 4, 8]


def digest(path):
    sha = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            sha.update(block)
    return sha.hexdigest()


def measured(tool_command, generator=None):
    """Runs the tool, fed by generator if given; returns (status, seconds, output digest, peak resident MB)."""
    command, env = tool_command
    start = time.perf_counter()
    source = subprocess.Popen(generator, stdout=subprocess.PIPE) if generator else None
    sink = subprocess.Popen(["/usr/bin/time", "-f", "%M", *command], env=env,
                            stdin=source.stdout if source else subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if source:
        source.stdout.close()
    sha = hashlib.sha256()
    for block in iter(lambda: sink.stdout.read(1 << 20), b""):
        sha.update(block)
    error = sink.stderr.read().decode()
    sink.wait()
    if source:
        source.wait()
    peak = int(error.strip().splitlines()[-1]) / 1024 if error.strip() else float("nan")
    return sink.returncode, time.perf_counter() - start, sha.hexdigest(), peak


def compile_bench(source, class_path, folder):
    os.makedirs(folder, exist_ok=True)
    run(["javac", "-nowarn", "-d", folder, "-cp", class_path, os.path.join(HERE, source)])
    return folder + ":" + class_path


def median(values):
    return statistics.median(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="20,000 scans, one round, 100,000 piped")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--baseline", default="316114c")
    options = parser.parse_args()
    scans = 20_000 if options.quick else 100_000
    piped_scans = 100_000 if options.quick else 1_000_000
    rounds = 1 if options.quick else options.rounds

    run([os.path.join(ROOT, "scripts", "install-deps.sh")])
    build = os.path.join(ROOT, "build", "bench-tool")
    run(["cmake", "--preset", "tool", "-B", build], stdout=subprocess.DEVNULL, cwd=ROOT)
    run(["cmake", "--build", build, "-j", "4"], stdout=subprocess.DEVNULL, cwd=ROOT)
    launcher = os.path.join(build, "bin", "scan-analysis")
    today = Tool(launcher=launcher)
    today_class_path = re.search(r'-cp "([^"]+)"', open(launcher).read()).group(1)
    older = older_tool(options.baseline, build)

    data = os.path.join(build, "tool-bench")
    os.makedirs(data, exist_ok=True)
    csv = generate("csv", scans, os.path.join(data, f"scans-{scans}.csv"))
    npy = generate("npy", scans, os.path.join(data, f"scans-{scans}.npy"))
    sample = generate("csv", 20_000, os.path.join(data, "scans-20000.csv"))
    megabytes = os.path.getsize(csv) / 1e6

    times = {}   # (tool, input, jobs) -> [seconds per round]
    log(f"{rounds} rounds of {scans} scans ({megabytes:.0f} MB of CSV) ...")
    same_output = None
    for round_number in range(rounds):
        for jobs in JOBS:
            for name, tool, path, extra in (("today", today, csv, ["--rows"]), ("older", older, csv, ["--rows"]),
                                            ("today", today, npy, [])):
                kind = "npy" if path == npy else "csv"
                check = round_number == 0 and jobs == 8 and kind == "csv"
                output = os.path.join(data, f"output-{name}.csv") if check else None
                seconds = tool.seconds(["analyze", "--csv", "-q", "-j", str(jobs), *extra, path], output=output)
                times.setdefault((name, kind, jobs), []).append(seconds)
                log(f"  round {round_number + 1}: {name} {kind} -j {jobs}: {scans / seconds:,.0f} scans/s")
        if round_number == 0:
            same_output = digest(os.path.join(data, "output-today.csv")) == digest(os.path.join(data, "output-older.csv"))

    log("readers ...")
    reader_rounds = "3" if options.quick else "5"
    new_reader = compile_bench("ReaderBench.java", today_class_path, os.path.join(data, "reader-bench"))
    old_reader = compile_bench("BaselineReaderBench.java", older.class_path, os.path.join(data, "baseline-reader-bench"))
    reader = {
        "today, text rows": float(run(["java", "-cp", new_reader, "com.velmora.olvo.tools.scananalysis.ReaderBench",
                                       "csv", sample, reader_rounds], capture_output=True, text=True).stdout),
        "today, .npy float32": float(run(["java", "-cp", new_reader, "com.velmora.olvo.tools.scananalysis.ReaderBench",
                                          "npy", npy, reader_rounds], capture_output=True, text=True).stdout),
        f"{options.baseline}, text rows": float(run(["java", "-Xmx8g", "-cp", old_reader,
                                                     "com.velmora.olvo.tools.scananalysis.BaselineReaderBench",
                                                     sample, reader_rounds], capture_output=True, text=True).stdout),
    }

    log("first lines ...")
    latency = {name: [tool.first_lines(["analyze", "--csv", "-q", "--rows", csv]) for _ in range(rounds)]
               for name, tool in (("today", today), ("older", older))}

    log("64 MB heaps ...")
    unlimited = digest(os.path.join(data, "output-today.csv"))
    small = ["-Xmx64m"]
    small_file = measured(today.command(["analyze", "--csv", "-q", "-j", "8", "--rows", csv], small))
    small_file_ok = small_file[0] == 0 and small_file[2] == unlimited
    older_small = subprocess.run(older.command(["analyze", "--csv", "-q", "-j", "8", "--rows", csv], small)[0],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    older_small_error = "OutOfMemoryError" if b"OutOfMemoryError" in older_small.stderr else older_small.returncode
    generator = ["java", os.path.join(HERE, "GenerateScans.java"), "csv", str(piped_scans), "-"]
    pipe_small = measured(today.command(["analyze", "--csv", "-q", "-j", "8", "--rows", "-"], small), generator)
    pipe_unlimited = measured(today.command(["analyze", "--csv", "-q", "-j", "8", "--rows", "-"]), generator)
    pipe_ok = pipe_small[0] == 0 and pipe_small[2] == pipe_unlimited[2]

    rate = {key: [scans / s for s in values] for key, values in times.items()}
    best_older = {round_number: max(rate[("older", "csv", jobs)][round_number] for jobs in JOBS)
                  for round_number in range(rounds)}
    lines = []
    out = lines.append
    java = subprocess.run(["java", "-version"], capture_output=True, text=True).stderr.splitlines()[0]
    out(f"Machine: {processor()}, {os.cpu_count()} cores; {java}; {time.strftime('%Y-%m-%d')}. Inputs: {scans:,} scans,"
        f" {megabytes:.0f} MB of CSV and {os.path.getsize(npy) / 1e6:.0f} MB of .npy; medians of {rounds} rounds,"
        f" each running every case back to back; ratios taken within a round. Wall time of the whole run, JVM start"
        f" included; today's output is {'byte-identical to' if same_output else 'DIFFERENT from'} {options.baseline}'s.")
    out("")
    out(f"| jobs | {options.baseline}, CSV scans/s | today, CSV scans/s | today / {options.baseline} |"
        f" today, .npy scans/s | today, CSV: speedup over its -j 1 |")
    out("|---:|---:|---:|---:|---:|---:|")
    for jobs in JOBS:
        ratio = median([t / o for t, o in zip(rate[("today", "csv", jobs)], rate[("older", "csv", jobs)])])
        speedup = median([t / one for t, one in zip(rate[("today", "csv", jobs)], rate[("today", "csv", 1)])])
        out(f"| {jobs} | {median(rate[('older', 'csv', jobs)]):,.0f} | {median(rate[('today', 'csv', jobs)]):,.0f} |"
            f" {ratio:.1f}× | {median(rate[('today', 'npy', jobs)]):,.0f} | {speedup:.2f} |")
    out("")
    out("| reader alone, one thread | MB/s |")
    out("|---|---:|")
    for name, value in reader.items():
        out(f"| {name} | {value:.0f} |")
    out("")
    one_versus_best = median([rate[("today", "csv", 1)][r] / best_older[r] for r in range(rounds)])
    eight_versus_one = median([t / one for t, one in zip(rate[("today", "csv", 8)], rate[("today", "csv", 1)])])
    first_row = median([second for _, second in latency["today"]])
    older_first = median([first for first, _ in latency["older"]])
    out("| target | measured | |")
    out("|---|---|---|")
    out(f"| -j 1 at least 4× {options.baseline} (its best of 1, 2, 4, 8 jobs) | {one_versus_best:.1f}× |"
        f" {'met' if one_versus_best >= 4 else 'not met'} |")
    out(f"| -j 8 at least 5× its own -j 1 | {eight_versus_one:.2f}× | {'met' if eight_versus_one >= 5 else 'not met'} |")
    out(f"| first result line within 1 s (CSV, default jobs) | header {median([f for f, _ in latency['today']]):.2f} s,"
        f" first row {first_row:.2f} s ({options.baseline}: {older_first:.1f} s) | {'met' if first_row <= 1 else 'not met'} |")
    out(f"| the {scans:,}-scan CSV in a 64 MB heap, same output | {small_file[1]:.1f} s, {small_file[3]:.0f} MB resident,"
        f" {'same output' if small_file_ok else 'FAILED'} ({options.baseline}: {older_small_error}) |"
        f" {'met' if small_file_ok else 'not met'} |")
    out(f"| {piped_scans:,} scans piped from a generator in a 64 MB heap, same output | {pipe_small[1]:.1f} s,"
        f" {pipe_small[3]:.0f} MB resident ({pipe_unlimited[1]:.1f} s, {pipe_unlimited[3]:.0f} MB without the limit) |"
        f" {'met' if pipe_ok else 'not met'} |")
    table = "\n".join(lines)
    print(table)

    with open(os.path.join(HERE, "latest-results.md"), "w") as f:
        f.write("# scan-analysis tool benchmark (bench/tool/run-tool-bench.py)\n\n" + table + "\n")
    if not options.quick:
        write_table("tool-benchmark", table)
        log("bench/README.md updated")


main()

#!/usr/bin/python3
"""Runs every benchmark and reports medians and ratios: the C++ steps and whole
analyses beside the reference transcription, then the Java end-to-end benchmark
against the floor, without and with AppCDS, then ScanBatch beside algoProcess and
the tool beside the tool of BASELINE_TOOL. The tables, with the machine they came
from, go to bench/latest-results.md and between the library-benchmark marker
comments of bench/README.md.

    bench/run.py [--quick]      --quick: fewer repetitions, for a smoke run
    bench/run.py --tool-only    only the tool beside BASELINE_TOOL's, on the Release build as it
                                is: bench/tool-latest-results.md and the tool-baseline-benchmark markers
    bench/run.py --batch-only   only ScanBatch (and the C++ processScan it is set beside), after
                                building: bench/batch-latest-results.md and the batch-benchmark markers
"""
import argparse
import datetime
import json
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

from readme_tables import write_table
sys.path.insert(0, str(Path(__file__).resolve().parent / "tool"))
from tool_runs import Tool, generate, older_tool  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "release"
RESULTS = ROOT / "bench" / "latest-results.md"
TOOL_RESULTS = ROOT / "bench" / "tool-latest-results.md"
BATCH_RESULTS = ROOT / "bench" / "batch-latest-results.md"
TARGETS = ["scan-bench", "scan-bench-java", "scan-bench-jni-floor", "marvesta-opt-algo-java-lib",
           "marvesta-scan-batch-java-lib", "scan-java", "scan-analysis", "scan-analysis-archive"]
CPP_SUBJECTS = ["ProcessScan", "FScanPreProcess", "UpSampling", "SubSampling", "DisplayCurve", "Differentiate",
                "ComputeBaseline"]
PROCESS_SCAN_TARGETS = {1000: 130, 60000: 200}  # speedup over the reference
BASE_COMMIT_TARGET = 1.3  # processScan's speedup over the core of the commit bench/CMakeLists.txt builds beside it
GAP_TARGET_NS = 2000  # what algoProcess may add above its floor
BASELINES = [1000, 60000]
THREADS = [1, 2, 4, 8]
BATCH_TARGET = 0.8   # ScanBatch on one thread over the C++ processScan, per scan
BATCH_THREAD_TARGET = 0.75   # ScanBatch on k threads over k times one thread
BATCH_REUSED_TARGET = 6   # ScanBatch into reused results, 64,000 scans a call: 8 threads over 1
BASELINE_TOOL = "33ad078"
TOOL_JOBS = [1, 8]
NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def output_of(*command):
    return subprocess.run([str(part) for part in command], check=True, text=True, capture_output=True).stdout


def build():
    subprocess.run([ROOT / "scripts" / "install-deps.sh"], check=True)
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    jobs = str(min(os.cpu_count() or 1, 4))
    subprocess.run(["cmake", "--build", BUILD, "-j", jobs, "--target", *TARGETS], check=True, stdout=subprocess.DEVNULL)


def google_benchmark(*arguments):
    return json.loads(output_of(BUILD / "bench" / "scan-bench", "--benchmark_format=json", *arguments))["benchmarks"]


def cpp_medians(repetitions):
    """ns per call of every step and analysis: medians of randomly interleaved repetitions."""
    # ProcessScanStream is the Python benchmark's (bench/python-run.sh).
    runs = google_benchmark("--benchmark_filter=-ProcessScanThreads|ProcessScanStream",
                            f"--benchmark_repetitions={repetitions}",
                            "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.05",
                            "--benchmark_report_aggregates_only=true")
    return {run["run_name"]: run["real_time"] * NANOSECONDS[run["time_unit"]]
            for run in runs if run.get("aggregate_name") == "median"}


def cpp_threads(rounds):
    """k: (analyses/s, speedup), medians over rounds of every k run back to back (the load drifts between rounds)."""
    per_round = [{run["threads"]: run["items_per_second"]
                  for run in google_benchmark("--benchmark_filter=ProcessScanThreads", "--benchmark_min_time=0.2")}
                 for _ in range(rounds)]
    return {k: (statistics.median(r[k] for r in per_round), statistics.median(r[k] / r[1] for r in per_round))
            for k in sorted(per_round[0])}


def java(options, *arguments, main="com.velmora.olvo.bench.EndToEndBenchmark"):
    paths = dict(line.split("=", 1) for line in (BUILD / "bench" / "java-run.txt").read_text().splitlines())
    return output_of("java", "-Xms1g", "-Xmx1g", *options, f"-Djava.library.path={paths['LIBRARY_PATH']}",
                     "-cp", paths["CLASS_PATH"], main, *arguments)


def java_results(options, rounds, thread_rounds):
    output = java(options, "--rounds", rounds, "--thread-rounds", thread_rounds)
    return {name: float(value) for name, value in re.findall(r"^RESULT (\S+) (\S+)$", output, re.M)}


def start_up_ms(options, runs):
    """The median time of a JVM that loads the library, makes every call once and exits."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        java(options, "--quick")
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1e3


def verdict(met):
    return "met" if met else "**not met**"


def base_commit():
    """The commit whose core ProcessScanAtBaseCommit runs, as bench/CMakeLists.txt names it."""
    cmake = (ROOT / "bench" / "CMakeLists.txt").read_text()
    return re.search(r"set\(scan_base_commit (\w+)\)", cmake)[1]


def us(nanoseconds):
    return f"{nanoseconds / 1e3:.2f}"


def cpp_tables(medians, threads, repetitions, thread_rounds):
    lines = [f"C++ (Google Benchmark, median of {repetitions} repetitions, randomly interleaved; "
             "times in µs per call)", "",
             "| subject | baseline | library | reference | speedup | target |", "|---|---|---:|---:|---:|---|"]
    for subject in CPP_SUBJECTS:
        for baseline in BASELINES:
            library = medians[f"{subject}/baseline:{baseline}"]
            reference = medians[f"Reference{subject}/baseline:{baseline}"]
            speedup = reference / library
            target = ""
            if subject == "ProcessScan":
                needed = PROCESS_SCAN_TARGETS[baseline]
                target = f"≥ {needed}×: {verdict(speedup >= needed)}"
            lines.append(f"| {subject} | {baseline} | {us(library)} | {us(reference)} | {speedup:.1f}× | {target} |")
    ratio = medians["ProcessScan/baseline:60000"] / medians["ProcessScan/baseline:1000"]
    lines += ["", f"processScan at 60,000 / at 1,000: {ratio:.2f} (target ≤ 1.2: {verdict(ratio <= 1.2)})"]
    if "ProcessScanAtBaseCommit/baseline:1000" in medians:
        lines += ["", "processScan beside the core of an earlier commit, built from git into the same benchmark "
                  "under a namespace of its own and run interleaved with today's (the same repetitions)", "",
                  f"| baseline | commit {base_commit()}, µs | today, µs | speedup | target ≥ {BASE_COMMIT_TARGET}× |",
                  "|---|---:|---:|---:|---|"]
        for baseline in BASELINES:
            before = medians[f"ProcessScanAtBaseCommit/baseline:{baseline}"]
            today = medians[f"ProcessScan/baseline:{baseline}"]
            lines.append(f"| {baseline} | {us(before)} | {us(today)} | {before / today:.2f}× "
                         f"| {verdict(before / today >= BASE_COMMIT_TARGET)} |")
    lines += ["",
              f"C++ processScan on k threads at once ({thread_rounds} rounds, each running every k; medians, "
              "speedups taken within each round)", "",
              "| k | analyses/s | speedup | target ≥ 0.8·k |", "|---:|---:|---:|---|"]
    for k, (throughput, speedup) in threads.items():
        lines.append(f"| {k} | {throughput:.0f} | {speedup:.2f} | {'' if k == 1 else verdict(speedup >= 0.8 * k)} |")
    return lines


def java_tables(results, medians, mode, rounds, thread_rounds):
    lines = ["", f"Java end to end, {mode} (median of {rounds} rounds of calls interleaved at random; µs per call; "
             "ratios and differences taken within each round)", "",
             "| call | baseline | native method | floor | ratio | target ≤ 1.25 | above the floor "
             f"| target ≤ {GAP_TARGET_NS / 1e3:.1f} µs | the analysis in the JVM | C++ processScan |",
             "|---|---|---:|---:|---:|---|---:|---|---:|---:|"]
    for baseline in BASELINES:
        for call, floor in [("algoProcess", "algoFloor"), ("fScan", "gainFloor"), ("tScan", "gainFloor")]:
            pair = f"{call}.{baseline}-{floor}.{baseline}"
            ratio, gap = results[f"ratio.{pair}"], results[f"difference.{pair}"]
            gap_target = analysis = cpp = ""
            if call == "algoProcess":
                gap_target = verdict(gap <= GAP_TARGET_NS)
                analysis = us(results[f"difference.analysis.{baseline}-conversion.1000"])
                cpp = us(medians[f"ProcessScan/baseline:{baseline}"])
            lines.append(f"| {call} | {baseline} | {us(results[f'e2e.{call}.{baseline}'])} "
                         f"| {us(results[f'e2e.{floor}.{baseline}'])} | {ratio:.2f} | {verdict(ratio <= 1.25)} "
                         f"| {us(gap)} | {gap_target} | {analysis} | {cpp} |")
    floor, conversion = results["e2e.algoFloor.1000"], results["e2e.conversion.1000"]
    lines += ["", f"The algoProcess floor, {us(floor)} µs: converting the samples {us(conversion)} µs, "
              f"building the result objects {us(floor - conversion)} µs.", "",
              f"Java algoProcess and its floor on k threads at once ({mode}; {thread_rounds} rounds, each running "
              "every k; medians, speedups taken within each round)", "",
              "| k | algoProcess calls/s | speedup | floor calls/s | floor speedup | speedup / floor speedup "
              "| target ≥ 0.9 |", "|---:|---:|---:|---:|---:|---:|---|"]
    for k in THREADS:
        if f"threads.algoProcess.1000.{k}" not in results:
            continue
        relative = results[f"relative-speedup.{k}"]
        lines.append(f"| {k} | {results[f'threads.algoProcess.1000.{k}']:.0f} "
                     f"| {results[f'speedup.algoProcess.1000.{k}']:.2f} | {results[f'threads.algoFloor.1000.{k}']:.0f} "
                     f"| {results[f'speedup.algoFloor.1000.{k}']:.2f} | {relative:.2f} "
                     f"| {'' if k == 1 else verdict(relative >= 0.9)} |")
    return lines


def batch_results(rounds, thread_rounds):
    # A heap whose pages are touched, as in a JVM that has run a while: fresh pages would bound the
    # result arrays' first writes by the kernel clearing them.
    output = java(["-XX:+AlwaysPreTouch"], "--rounds", rounds, "--thread-rounds", thread_rounds,
                  main="com.velmora.olvo.bench.BatchBenchmark")
    return {name: float(value) for name, value in re.findall(r"^RESULT (\S+) (\S+)$", output, re.M)}


def batch_tables(results, medians, rounds, thread_rounds):
    cpp = medians["ProcessScan/baseline:1000"]
    batch, single = results["batch.one.nsPerScan"], results["algoProcess.nsPerScan"]
    over_cpp = cpp / batch
    lines = ["", f"ScanBatch.analyse, 1,000 assay scans per call on one thread, beside algoProcess on the same scans "
             f"in the same JVM (heap pre-touched; medians of {rounds} rounds in a random order, ratios within a "
             "round) and the C++ processScan above", "",
             "| subject | µs per scan | scans/s | ScanBatch over it | target |", "|---|---:|---:|---:|---|",
             f"| ScanBatch.analyse | {us(batch)} | {1e9 / batch:,.0f} | 1.00 | |",
             f"| algoProcess | {us(single)} | {1e9 / single:,.0f} | {results['algoProcess.over.batch.one']:.2f}× | |",
             f"| C++ processScan (one scan, over and over) | {us(cpp)} | {1e9 / cpp:,.0f} | {over_cpp:.2f}× "
             f"| ≥ {BATCH_TARGET}×: {verdict(over_cpp >= BATCH_TARGET)} |",
             "", f"ScanBatch.analyse on k native threads, 8,000 scans per call ({thread_rounds} rounds, each running "
             "every k; medians, speedups taken within each round)", "",
             f"| k | scans/s | speedup | target ≥ {BATCH_THREAD_TARGET}·k |", "|---:|---:|---:|---|"]
    for k in THREADS:
        speedup = results[f"batch.threads.{k}.speedup"]
        lines.append(f"| {k} | {results[f'batch.threads.{k}.scansPerSecond']:,.0f} | {speedup:.2f} "
                     f"| {'' if k == 1 else verdict(speedup >= BATCH_THREAD_TARGET * k)} |")
    lines += ["", f"ScanBatch into results allocated once and reused (`Analyses.allocate`), 8,000 scans per call: the "
              "copies it makes beside its arrays held critical and analysed in place, as before (a benchmark-only "
              "native), and a direct buffer read in place beside the same buffer read through Java into a heap "
              f"array first ({thread_rounds} rounds, the two of each pair in a random order; medians, ratios within "
              "a round)", "",
              "| k | copied, µs per scan | held critical | copied / critical | buffer in place | read through Java "
              "| through Java / in place |", "|---:|---:|---:|---:|---:|---:|---:|"]
    for k in (1, 8):
        lines.append(f"| {k} | {us(results[f'batch.copy.{k}.nsPerScan'])} | {us(results[f'batch.critical.{k}.nsPerScan'])} "
                     f"| {results[f'batch.copy.{k}.over.batch.critical.{k}']:.2f} "
                     f"| {us(results[f'batch.buffer.{k}.nsPerScan'])} | {us(results[f'batch.bufferThroughJava.{k}.nsPerScan'])} "
                     f"| {results[f'batch.bufferThroughJava.{k}.over.batch.buffer.{k}']:.2f} |")
    lines += ["", f"ScanBatch into reused results on k threads, 64,000 scans per call ({thread_rounds} rounds, each "
              "running every k; medians, speedups taken within each round)", "",
              "| k | scans/s | speedup | target |", "|---:|---:|---:|---|"]
    for k in THREADS:
        speedup = results[f"batch.reused.threads.{k}.speedup"]
        target = f"≥ {BATCH_REUSED_TARGET}×: {verdict(speedup >= BATCH_REUSED_TARGET)}" if k == 8 else ""
        lines.append(f"| {k} | {results[f'batch.reused.threads.{k}.scansPerSecond']:,.0f} | {speedup:.2f} | {target} |")
    lines += ["", f"There, on 8 threads, the copies take {us(results['batch.reused.copy.8.nsPerScan'])} µs per scan and "
              f"the arrays held critical {us(results['batch.reused.critical.8.nsPerScan'])} µs: copied / critical "
              f"{results['batch.reused.copy.8.over.batch.reused.critical.8']:.2f} (medians of {thread_rounds} rounds, "
              "the two in a random order, ratios within a round)."]
    return lines


def tool_results(scans, rounds):
    """(tool, input, jobs): scans/s per round, today's tool and BASELINE_TOOL's side by side, and whether
    both wrote the same bytes."""
    today = Tool(launcher=str(BUILD / "bin" / "scan-analysis"))
    older = older_tool(BASELINE_TOOL, str(BUILD))
    data = BUILD / "tool-bench"
    data.mkdir(exist_ok=True)
    inputs = {kind: generate(kind, scans, str(data / f"scans-{scans}.{kind}")) for kind in ("csv", "npy")}
    rates, same = {}, True
    for round_number in range(rounds):
        for jobs in TOOL_JOBS:
            for kind, path in inputs.items():
                extra = ["--rows"] if kind == "csv" else []
                outputs = {}
                for name, tool in (("today", today), (BASELINE_TOOL, older)):
                    output = str(data / f"output-{name}.csv") if round_number == 0 else None
                    seconds = tool.seconds(["analyze", "--csv", "-q", "-j", str(jobs), *extra, path], output=output)
                    rates.setdefault((name, kind, jobs), []).append(scans / seconds)
                    if output:
                        outputs[name] = Path(output).read_bytes()
                if outputs:
                    same = same and outputs["today"] == outputs[BASELINE_TOOL]
    return rates, same


def tool_tables(rates, same, scans, rounds):
    def ratio(a, b):
        return statistics.median(x / y for x, y in zip(rates[a], rates[b]))
    lines = ["", f"The tool (`analyze --csv -q`), {scans:,} assay scans as a CSV of rows and as a float32 .npy, beside "
             f"the tool of {BASELINE_TOOL} built from git on the same library ({rounds} rounds, each running every "
             "case back to back; medians, ratios within a round; wall time, JVM start included; the outputs are "
             f"{'byte for byte the same' if same else 'DIFFERENT'})", "",
             f"| input | jobs | {BASELINE_TOOL}, scans/s | today, scans/s | today / {BASELINE_TOOL} | target |",
             "|---|---:|---:|---:|---:|---|"]
    for kind in ("csv", "npy"):
        for jobs in TOOL_JOBS:
            today, older = ("today", kind, jobs), (BASELINE_TOOL, kind, jobs)
            gain = ratio(today, older)
            target = f"≥ 3×: {verdict(gain >= 3)}" if jobs == 1 else ""
            lines.append(f"| {'CSV' if kind == 'csv' else '.npy'} | {jobs} | {statistics.median(rates[older]):,.0f} "
                         f"| {statistics.median(rates[today]):,.0f} | {gain:.2f}× | {target} |")
    eight = ratio(("today", "csv", 8), ("today", "csv", 1))
    lines += ["", f"Today's CSV at -j 8 over its -j 1: {eight:.2f}× (target ≥ 5×: {verdict(eight >= 5)}); "
              f".npy: {ratio(('today', 'npy', 8), ('today', 'npy', 1)):.2f}×."]
    return lines


def machine():
    cpu = re.search(r"^Model name:\s*(.+)$", output_of("lscpu"), re.M)
    jdk = subprocess.run(["java", "-version"], text=True, capture_output=True).stderr.splitlines()[0]
    return (f"Machine: {cpu[1] if cpu else 'unknown'}, {os.cpu_count()} cores; {jdk}; "
            f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d}.")


def write_reports(tables):
    RESULTS.write_text("\n".join([
        "## Benchmarks", "",
        "`bench/run.py` builds Release and runs every benchmark; this is its latest table.",
        "The floor is a benchmark-only native that converts the samples and builds the same result",
        "objects as the shipped library, from fixed values, without any analysis.", "", *tables]) + "\n")
    write_table("library-benchmark", "\n".join(tables))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="fewer repetitions, for a smoke run")
    parser.add_argument("--tool-only", action="store_true",
                        help=f"only the tool beside {BASELINE_TOOL}'s, on the Release build as it is (5 rounds)")
    parser.add_argument("--batch-only", action="store_true",
                        help="only ScanBatch and the C++ processScan it is set beside, after building")
    options = parser.parse_args()
    quick = options.quick
    if options.batch_only:
        repetitions, java_rounds, thread_rounds = (3, 5, 3) if quick else (21, 41, 31)
        build()
        medians = cpp_medians(repetitions)
        batch = batch_results(java_rounds, thread_rounds)
        table = "\n".join([machine(), *batch_tables(batch, medians, java_rounds, thread_rounds)])
        BATCH_RESULTS.write_text(f"## ScanBatch\n\n`bench/run.py --batch-only`:\n\n{table}\n")
        write_table("batch-benchmark", table)
        print(table)
        return
    if options.tool_only:
        tool_scans, tool_rounds = (20_000, 1) if quick else (100_000, 5)
        tool_rates, same_output = tool_results(tool_scans, tool_rounds)
        table = "\n".join([machine(), *tool_tables(tool_rates, same_output, tool_scans, tool_rounds)])
        TOOL_RESULTS.write_text(f"## The tool beside {BASELINE_TOOL}'s\n\n`bench/run.py --tool-only`:\n\n{table}\n")
        write_table("tool-baseline-benchmark", table)
        print(table)
        return
    repetitions, java_rounds, thread_rounds, start_up_runs = (3, 5, 3, 3) if quick else (21, 41, 31, 11)

    build()
    print(f"C++ benchmarks ({repetitions} repetitions)...", flush=True)
    medians = cpp_medians(repetitions)
    print(f"C++ thread benchmark ({thread_rounds} rounds)...", flush=True)
    threads = cpp_threads(thread_rounds)
    print("Java benchmark without AppCDS...", flush=True)
    plain = java_results([], java_rounds, thread_rounds)
    print("Java benchmark with AppCDS...", flush=True)
    archive = BUILD / "bench" / "app.jsa"
    archive.unlink(missing_ok=True)
    java([f"-XX:ArchiveClassesAtExit={archive}"], "--quick")
    with_archive = [f"-XX:SharedArchiveFile={archive}"]
    cds = java_results(with_archive, java_rounds, thread_rounds)
    print(f"JVM start-up, {start_up_runs} runs each...", flush=True)
    start_up = (start_up_ms([], start_up_runs), start_up_ms(with_archive, start_up_runs))

    print(f"ScanBatch benchmark ({java_rounds} and {thread_rounds} rounds)...", flush=True)
    batch = batch_results(java_rounds, thread_rounds)
    tool_scans, tool_rounds = (20_000, 1) if quick else (100_000, 3)
    print(f"The tool beside {BASELINE_TOOL}'s ({tool_scans} scans, {tool_rounds} rounds)...", flush=True)
    tool_rates, same_output = tool_results(tool_scans, tool_rounds)

    tables = [machine(), "", *cpp_tables(medians, threads, repetitions, thread_rounds),
              *java_tables(plain, medians, "without AppCDS", java_rounds, thread_rounds),
              *java_tables(cds, medians, "with AppCDS", java_rounds, thread_rounds),
              "", "Start-up (median of the runs): a JVM that loads the library, makes every call once and exits", "",
              "| | without AppCDS | with AppCDS |", "|---|---:|---:|",
              f"| whole run, ms | {start_up[0]:.0f} | {start_up[1]:.0f} |",
              f"| first algoProcess call (loads the library), ms | {plain['first.algoProcess'] / 1e6:.2f} "
              f"| {cds['first.algoProcess'] / 1e6:.2f} |",
              *batch_tables(batch, medians, java_rounds, thread_rounds),
              *tool_tables(tool_rates, same_output, tool_scans, tool_rounds)]
    write_reports(tables)
    print(RESULTS.read_text())


if __name__ == "__main__":
    main()

"""The scan-analysis tool on -j 1 and -j 8: a CSV of 200,000 assay-like scans read with --rows, and
the same scans as a float32 .npy, each analysed (`analyze --csv -q`, output to /dev/null) at both
job counts in alternating rounds, the files in the page cache. Each run is taken net of the
tool's start, the time it takes to analyse a file of three rows at the same -j in the same round;
ratios are taken within each round, medians over the rounds, with the CPU time of the runs. The
files are generated (GenerateScans.java) into --folder and deleted at the end.
bench/tool/jobs-run.sh builds the tool and runs it.

    python3 jobs_bench.py --tool LAUNCHER --folder DIR [--scans N] [--rounds N] [--out FILE] [--readme]
"""
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from bench_options import parse, publish  # noqa: E402
from speedup_table import machine_line, speedup_table  # noqa: E402
from tool_runs import Tool, generate, log  # noqa: E402

JOBS = (1, 8)
# Copies of an input given in one run for the warm rows: the later copies run on compiled code.
WARM_COPIES = 5
# The ratio of -j 8 over -j 1 each input is to reach.
TARGETS = {"csv": 5.0, "npy": 4.0}


def main():
    options = parse(__doc__, ("--tool", {"required": True, "help": "the scan-analysis launcher"}),
                    ("--scans", {"type": int, "default": 200_000}), rounds=5,
                    folder="where the CSV and the .npy are written (and deleted)")
    tool = Tool(launcher=os.path.abspath(options.tool))
    os.makedirs(options.folder, exist_ok=True)
    load_before = os.getloadavg()[1]
    csv = os.path.join(options.folder, f"jobs-{options.scans}.csv")
    npy = os.path.join(options.folder, f"jobs-{options.scans}.npy")
    small = os.path.join(options.folder, "jobs-start.csv")
    try:
        generate("csv", options.scans, csv)
        generate("npy", options.scans, npy)
        generate("csv", 3, small)
        inputs = {"csv": ["--rows", csv], "npy": [npy]}

        def run(jobs, input_args):
            return tool.timed(["analyze", "--csv", "-q", "-j", str(jobs), *input_args])

        for input_args in inputs.values():  # the files' pages, once
            run(8, input_args)
        rounds = []
        for number in range(options.rounds):
            # Alternating which job count goes first, so that neither always runs after the other.
            order = JOBS if number % 2 == 0 else JOBS[::-1]
            measured = {}
            for jobs in order:
                start = run(jobs, ["--rows", small])
                measured[("start", jobs)] = start
                for kind, input_args in inputs.items():
                    wall, cpu = run(jobs, input_args)
                    measured[(kind, jobs)] = (wall - start[0], cpu - start[1])
                    # The copies after the first, each: the time once the JIT has compiled the rendering.
                    copies = input_args + input_args[-1:] * (WARM_COPIES - 1)
                    warm_wall, warm_cpu = run(jobs, copies)
                    measured[(warm(kind), jobs)] = ((warm_wall - wall) / (WARM_COPIES - 1),
                                                    (warm_cpu - cpu) / (WARM_COPIES - 1))
            rounds.append(measured)
            log(f"round {number + 1}: " + ", ".join(f"{kind} -j {jobs}: {measured[(kind, jobs)][0]:.2f} s"
                                                   for kind in inputs for jobs in JOBS))
        sizes = {"csv": os.path.getsize(csv), "npy": os.path.getsize(npy)}
        sizes.update({warm(kind): size for kind, size in list(sizes.items())})
    finally:
        for path in (csv, npy, small):
            if os.path.exists(path):
                os.remove(path)
    publish(options, report(rounds, options.scans, sizes, load_before), "tool-jobs-benchmark")


def warm(kind):
    return f"{kind}, warm"


def report(rounds, scans, sizes, load_before):
    start = {jobs: statistics.median(r[("start", jobs)][0] for r in rounds) for jobs in JOBS}
    lines = [
        machine_line(load_before),
        "",
        f"`scan-analysis analyze --csv -q` of {scans:,} assay-like scans, output to /dev/null: a CSV read with "
        f"`--rows` ({sizes['csv'] / 1e6:,.0f} MB) and a .npy of float32 ({sizes['npy'] / 1e6:,.0f} MB), in the page "
        f"cache. {len(rounds)} rounds, each running both at -j 1 and -j 8, the order alternating; seconds net of the "
        f"tool's start at the same -j in the same round (three rows: {start[1]:.2f} s at -j 1, {start[8]:.2f} s at "
        "-j 8), and so is the CPU time (user and system); medians, ratios taken within each round. A warm row is "
        f"the same input given {WARM_COPIES} times in one run: the time of each copy after the first (the run's time "
        "less that of one copy, shared out), once the JVM has compiled the rendering code.",
        "",
        *speedup_table(rounds, sizes, TARGETS, "-j 1", "-j 8"),
        "",
    ]
    return "\n".join(lines)


if __name__ == "__main__":
    main()

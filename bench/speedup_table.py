"""The table of a benchmark that sets one thread (or job) beside eight on each input, side by side
in rounds: seconds, MB/s, the speedup and its target, the CPU time."""
import os
import statistics

from machine import processor


def machine_line(load_before: float) -> str:
    """The machine, and its load before and at the end of the run (`load_before`: the 5-minute average)."""
    return (f"Machine: {processor()}, {os.cpu_count()} cores, shared with other work (load average "
            f"{load_before:.1f} over the 5 minutes before the run, {os.getloadavg()[1]:.1f} at its end).")


def speedup_table(rounds, sizes, targets, one: str, eight: str) -> "list[str]":
    """The rows of each input `kind` of `sizes` (its bytes): each round maps (kind, 1) and (kind, 8)
    to (wall seconds, CPU seconds); `targets` maps kind to the speedup it is to reach (or None);
    `one` and `eight` name the two settings in the header."""
    median = statistics.median
    lines = [f"| input | {one}: s | MB/s | {eight}: s | MB/s | 8 ÷ 1 speedup | target | CPU s, {one} / {eight} |",
             "|---|---:|---:|---:|---:|---:|---|---:|"]
    for kind in sizes:
        single = median(r[(kind, 1)][0] for r in rounds)
        several = median(r[(kind, 8)][0] for r in rounds)
        speedup = median(r[(kind, 1)][0] / r[(kind, 8)][0] for r in rounds)
        cpu = f"{median(r[(kind, 1)][1] for r in rounds):.2f} / {median(r[(kind, 8)][1] for r in rounds):.2f}"
        target = targets.get(kind)
        verdict = "" if target is None else f"≥ {target:.0f}×: {'met' if speedup >= target else '**not met**'}"
        lines.append(f"| {kind} | {single:.2f} | {sizes[kind] / single / 1e6:,.0f} | {several:.2f} | "
                     f"{sizes[kind] / several / 1e6:,.0f} | {speedup:.2f} | {verdict} | {cpu} |")
    return lines

#!/usr/bin/python3
"""How long garbage collections wait for ScanBatch calls: its arrays copied (today) beside held
critical (as before, a benchmark-only native), 16 threads asked, on one CPU and on eight, for 4 s
each with an allocating thread beside (CollectorWaits.java). From the JVM's log: the waits for
critical sections to end (gc+jni, from "Setting _needs_gc" to "Performing GC after exiting
critical section") and the times to reach a safepoint. Needs a Release build (bench/run.py builds
one) and taskset.

    bench/collector-waits.py
"""
import re
import statistics
import subprocess
import tempfile
from pathlib import Path

BUILD = Path(__file__).resolve().parent.parent / "build" / "release"


def waits(log):
    """(GCLocker waits in ms, times to safepoint in ms) from a log with uptimenanos decorations."""
    locker, start = [], None
    for line in log.splitlines():
        stamp = re.match(r"\[(\d+)ns\]", line)
        if not stamp:
            continue
        if "Setting _needs_gc" in line and start is None:
            start = int(stamp[1])
        elif "performing gc after exiting critical section" in line.lower() and start is not None:
            locker.append((int(stamp[1]) - start) / 1e6)
            start = None
    safepoints = [int(ns) / 1e6 for ns in re.findall(r"Reaching safepoint: (\d+) ns", log)]
    return locker, safepoints


def summary(values):
    if not values:
        return "none | | "
    values = sorted(values)
    return f"{len(values)} | {statistics.median(values):.2f} | {values[-1]:.2f}"


def main():
    paths = dict(line.split("=", 1) for line in (BUILD / "bench" / "java-run.txt").read_text().splitlines())
    print("| CPUs | arrays | waits for critical sections | median, ms | longest, ms "
          "| safepoints | median, ms | longest, ms |")
    print("|---|---|---:|---:|---:|---:|---:|---:|")
    for cpus, label in (("0", "1"), ("0-7", "8")):
        for mode in ("critical", "copy"):
            with tempfile.TemporaryDirectory() as folder:
                log = Path(folder) / "gc.log"
                subprocess.run(["taskset", "-c", cpus, "java", "-Xmx256m", "-XX:+UseG1GC",
                                f"-Xlog:gc+jni=debug,safepoint=info:file={log}:uptimenanos",
                                f"-Djava.library.path={paths['LIBRARY_PATH']}", "-cp", paths["CLASS_PATH"],
                                "com.velmora.olvo.bench.CollectorWaits", mode, "16", "4"], check=True)
                locker, safepoints = waits(log.read_text())
            name = "held critical" if mode == "critical" else "copied"
            print(f"| {label} | {name} | {summary(locker)} | {summary(safepoints)} |")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the inputs of the recorded-output tests and runs the tool of a build on every case of
cases.json, keeping its standard output (<name>.stdout), exit status and failure messages
(results.json): the output RecordedOutputTest holds the tool to, byte for byte. Run it when the
output is meant to change, and review the difference in git:

  cmake --build build/release --target scan-analysis-golden
  make-golden.py LAUNCHER        (the same: LAUNCHER is <build>/bin/scan-analysis)
"""
import json
import os
import random
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.abspath(os.path.join(here, "..", "..", "..", ".."))


def numbers(first, last, separator):
    return separator.join(str(n) for n in range(first, last + 1))


def write_inputs(folder):
    rng = random.Random(1)
    scan = lambda sep=" ": numbers(1, 1200, sep)
    files = {
        "bad-word.txt": numbers(1, 1199, "\n") + "\nfive\n",
        "short.txt": "# too short\n" + numbers(1, 1199, " ") + "\n",
        "long.txt": numbers(1, 1201, "\n"),
        "empty.txt": "",
        "comments-only.txt": "# 1 2 3\n\n#\n",
        "nan.txt": "NaN " + numbers(1, 1199, " "),
        "hex.txt": numbers(1, 600, " ") + "\n0x10 " + numbers(1, 599, " "),
        "beyond-range.txt": "\n\n1e39 " + numbers(1, 1199, " "),
        "comma-gap.txt": "1,2,,3\n" + numbers(1, 1197, ","),
        "comma-gap-and-word.txt": "x,,3\n" + numbers(1, 1197, ","),
        "unicode-space-inside.txt": "1\u20032 " + numbers(1, 1199, " "),
        "long-token.txt": numbers(1, 10, " ") + " " + "7" * 500 + "x " + numbers(1, 1189, " "),
        "crlf.txt": numbers(1, 1200, ",\r\n"),
        "cr.txt": numbers(1, 1200, "\r"),
        "unicode-space-around.txt": numbers(1, 1200, "\u2003,\u3000") + "\x1c",
        "exponents.txt": " ".join(rng.choice(["%de%d", "%d.5E-%d", "-.%d5e+%d"]) % (rng.randint(1, 999), rng.randint(0, 12))
                                  for _ in range(1200)),
        "name with space,comma.txt": scan("\n"),
        "rows-mixed.csv": "# four rows\n" + scan(",") + "\n\n" + numbers(1, 1199, ",") + "\n"
                          + scan(", ") + "  # a comment\n" + numbers(1, 5, ",") + ",x\n" + numbers(1, 1201, ",")
                          + "\n1,,2\n" + numbers(1, 1200, ",").replace(",17,", ",1e39,") + "\n" + scan("\t"),
        "rows-crlf.csv": scan(",") + "\r\n\r\n" + scan(",") + ",\r\n",
    }
    os.makedirs(folder, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(text.encode("utf-8"))
    with open(os.path.join(folder, "not-utf8.txt"), "wb") as f:
        f.write(b"1 2 \xe9x\xff " + numbers(1, 1197, " ").encode())


def failures(stderr):
    """The tool's failure messages, one "scan-analysis: MESSAGE" line each (every case runs with -q)."""
    prefix = "scan-analysis: "
    return [line[len(prefix):] for line in stderr.splitlines() if line.startswith(prefix)]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-golden.py LAUNCHER   (LAUNCHER: <build>/bin/scan-analysis)")
    tool = os.path.abspath(sys.argv[1])
    write_inputs(os.path.join(here, "inputs"))
    results = {}
    with tempfile.TemporaryDirectory() as work:
        # The example scans (examples/scans), named examples/NAME in the cases.
        os.symlink(os.path.join(root, "examples", "scans"), os.path.join(work, "examples"))
        os.symlink(os.path.join(here, "inputs"), os.path.join(work, "inputs"))
        for case in json.load(open(os.path.join(here, "cases.json"))):
            stdin = open(os.path.join(work, case["stdin"]), "rb") if "stdin" in case else subprocess.DEVNULL
            run = subprocess.run([tool] + case["args"], cwd=work, stdin=stdin, capture_output=True)
            with open(os.path.join(here, case["name"] + ".stdout"), "wb") as f:
                f.write(run.stdout)
            results[case["name"]] = {"status": run.returncode, "failures": failures(run.stderr.decode("utf-8"))}
            print(case["name"], run.returncode, file=sys.stderr)
    with open(os.path.join(here, "results.json"), "w") as f:
        json.dump({"cases": results}, f, indent=2, ensure_ascii=False)
        f.write("\n")


main()

#!/usr/bin/env python3
"""Writes the inputs of the golden tests and runs an older scan-analysis on every case of
cases.json, keeping its standard output (<name>.stdout), exit status and failure messages
(results.json): the output the tool must keep giving byte for byte.

  make-golden.py BUILD_DIR [COMMIT]     (COMMIT: the tool to record, default 316114c)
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
    """The failure messages of the older tool: the lines under its "N of M scans failed:" header."""
    return [line[2:] for line in stderr.splitlines() if line.startswith("  ")]


def main():
    build = os.path.abspath(sys.argv[1])
    commit = sys.argv[2] if len(sys.argv) > 2 else "316114c"
    class_path = subprocess.run([os.path.join(root, "bench", "tool", "build-baseline.sh"), commit, build],
                                check=True, capture_output=True, text=True).stdout.strip()
    write_inputs(os.path.join(here, "inputs"))
    results = {}
    with tempfile.TemporaryDirectory() as work:
        os.symlink(os.path.join(root, "examples"), os.path.join(work, "examples"))
        os.symlink(os.path.join(here, "inputs"), os.path.join(work, "inputs"))
        for case in json.load(open(os.path.join(here, "cases.json"))):
            stdin = open(os.path.join(work, case["stdin"]), "rb") if "stdin" in case else subprocess.DEVNULL
            run = subprocess.run(["java", "-Djava.awt.headless=true", "-Djava.library.path=" + os.path.join(build, "native"),
                                  "-cp", class_path, "com.velmora.olvo.tools.scananalysis.ScanAnalysis"] + case["args"],
                                 cwd=work, stdin=stdin, capture_output=True)
            with open(os.path.join(here, case["name"] + ".stdout"), "wb") as f:
                f.write(run.stdout)
            results[case["name"]] = {"status": run.returncode, "failures": failures(run.stderr.decode("utf-8"))}
            print(case["name"], run.returncode, file=sys.stderr)
    with open(os.path.join(here, "results.json"), "w") as f:
        json.dump({"commit": commit, "cases": results}, f, indent=2, ensure_ascii=False)
        f.write("\n")


main()

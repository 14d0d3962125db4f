"""The case corpus of tests/formats/ through the driver: sized and read in slices as the workers
read them, on a real cluster, and (when it is built) through the command-line tool itself."""
import os
import subprocess

import numpy as np
import pytest

import scananalysis
from scananalysis.distributed import analyze_files, reading, slices

from .batch_checks import computed
from .format_cases import all_cases, message

CASES = all_cases()


def written(tmp_path, case):
    path = tmp_path / case.file_name
    path.write_bytes(case.data)
    return str(path)


def outcomes_of_slices(path, case, rows_per_task):
    """[("scan", bytes) or ("fail", message)] in row order, from every slice of the input."""
    found = {}
    for piece in slices.slices_of(slices.input_of(path, case.mode == "rows"), rows_per_task):
        read = reading.read_slice(piece)
        samples = np.concatenate(read.scans) if read.scans else np.empty((0, 1200), np.float32)
        for row, scan in zip(read.rows, samples):
            found[row] = ("scan", scan.astype("<f4").tobytes())
        for row, text in read.failures:
            found[-1 if row is None else row] = ("fail", text)
    return [found[row] for row in sorted(found)]


def expected_outcomes(path, case):
    return [outcome if outcome[0] == "scan" else ("fail", message(case, path, outcome[1], outcome[2]))
            for outcome in case.expected]


@pytest.mark.parametrize("case", CASES, ids=[case.name for case in CASES])
@pytest.mark.parametrize("rows_per_task", [1, 2, 8192])
def test_the_driver_reads_every_case_as_the_corpus_says(tmp_path, case, rows_per_task):
    path = written(tmp_path, case)
    assert outcomes_of_slices(path, case, rows_per_task) == expected_outcomes(path, case)


@pytest.mark.parametrize("case", CASES, ids=[case.name for case in CASES])
def test_read_scans_reads_every_case_as_the_corpus_says(tmp_path, case):
    path = written(tmp_path, case)
    scans, failures = scananalysis.read_scans(path, rows=case.mode == "rows")
    assert [scan.astype("<f4").tobytes() for scan in scans] == [e[1] for e in case.expected if e[0] == "scan"]
    assert failures == [message(case, path, e[1], e[2]) for e in case.expected if e[0] == "fail"]


@pytest.mark.parametrize("mode", ["scan", "rows"])
def test_the_cluster_reports_the_corpus_failures(client, tmp_path, mode):
    """All cases of a mode in one batch on the workers: every failure with its file and line, the rest analysed."""
    cases = [case for case in CASES if case.mode in (mode, "npy")]
    paths = [written(tmp_path, case) for case in cases]
    results, failures = computed(analyze_files(paths, rows=mode == "rows", rows_per_task=2))
    expected = [message(case, path, e[1], e[2]) for case, path in zip(cases, paths) for e in case.expected
                if e[0] == "fail"]
    assert failures["message"].tolist() == expected
    assert len(results) == 5 * sum(e[0] == "scan" for case in cases for e in case.expected)


@pytest.mark.parametrize("mode", ["scan", "rows"])
def test_the_tool_gives_the_corpus_failures(tmp_path, mode):
    tool = os.environ.get("SCAN_ANALYSIS_TOOL")
    if not tool:
        pytest.skip("SCAN_ANALYSIS_TOOL is not set (scripts/test-python.sh sets it)")
    cases = [case for case in CASES if case.mode in (mode, "npy")]
    paths = [written(tmp_path, case) for case in cases]
    run = subprocess.run([tool, "analyze", "-q", "--csv", *(["--rows"] if mode == "rows" else []), *paths],
                         capture_output=True, timeout=300, env={**os.environ, "LC_ALL": "C.UTF-8"})
    prefix = "scan-analysis: "
    tools = [line[len(prefix):] for line in run.stderr.decode("utf-8", "replace").splitlines() if line.startswith(prefix)]
    assert tools == [message(case, path, e[1], e[2]) for case, path in zip(cases, paths) for e in case.expected
                     if e[0] == "fail"]

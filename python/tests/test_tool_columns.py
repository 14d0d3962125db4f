"""The command-line tool's CSV against Analysis.to_pandas(): the same columns in the
same order and the same values, apart from the two differences python/README.md
tables (`scan` is the tool's FILE:ROW label, `found` its true/false)."""
import csv
import io
import subprocess

import numpy as np
from conftest import EXAMPLES, built_file
from scan_cases import assay_scans

import scananalysis


def tool_csv(*arguments):
    run = subprocess.run([built_file("SCAN_ANALYSIS_TOOL"), "analyze", "-q", "--csv", *arguments],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    return list(csv.reader(io.StringIO(run.stdout)))


def test_the_tools_csv_has_the_columns_and_values_of_to_pandas(tmp_path):
    examples = np.loadtxt(EXAMPLES / "scans.csv", delimiter=",", comments="#", dtype=np.float32)
    scans = np.concatenate([examples, assay_scans(40, seed=7)])
    path = tmp_path / "scans.npy"
    np.save(path, scans)
    header, *rows = tool_csv(str(path))
    frame = scananalysis.analyze(scans).to_pandas()

    assert header == list(frame.columns)
    assert len(rows) == len(frame)
    table = list(zip(*rows))
    assert list(table[0]) == [f"{path}:{scan + 1}" for scan in frame["scan"]]
    assert list(table[2]) == ["true" if found else "false" for found in frame["found"]]
    for index, column in enumerate(header):
        if column in ("centre", "peakPos", "peakStartPos", "peakEndPos"):
            assert np.array_equal(np.array(table[index], dtype=np.int64), frame[column].to_numpy()), column
    area = np.array(table[header.index("area")], dtype=np.float32)
    assert np.array_equal(area.view(np.uint32), frame["area"].to_numpy().view(np.uint32))
    assert frame["found"].any() and not frame["found"].all()

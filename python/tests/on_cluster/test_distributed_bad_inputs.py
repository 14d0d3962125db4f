"""Bad inputs end in Batch.failures, each with its file and row; everything else is analysed."""
import numpy as np
import pandas as pd
import pytest
from .batch_checks import (assert_same_results, computed, expected_results, failures_table, write_scan_file,
                           write_text_rows)
from scan_cases import assay_scans

from scananalysis.distributed import analyze_files

ROW_FORMAT = "expected 1200 numbers per row, separated by commas or white space"


def test_bad_npy_and_rows_files_fail_alone(client, tmp_path):
    def path(name):
        return str(tmp_path / name)

    good = assay_scans(20, seed=21)
    np.save(path("good.npy"), good)
    np.save(path("truncated.npy"), assay_scans(30, seed=22))
    whole = (tmp_path / "truncated.npy").read_bytes()
    (tmp_path / "truncated.npy").write_bytes(whole[: len(whole) - 17 * 4800 - 2400])
    rows = assay_scans(10, seed=23)
    write_text_rows(tmp_path / "bad-row.csv", rows)
    lines = (tmp_path / "bad-row.csv").read_text().splitlines(keepends=True)
    lines[4] = "12x" + lines[4][lines[4].index(","):]  # its first sample
    (tmp_path / "bad-row.csv").write_text("".join(lines))
    np.save(path("int16.npy"), np.zeros((2, 1200), dtype=np.int16))
    np.save(path("big-endian.npy"), np.zeros((2, 1200), dtype=">f4"))
    np.save(path("shape.npy"), np.zeros((5, 1199), dtype=np.float32))
    (tmp_path / "garbage.npy").write_text("1 2 3\n")
    np.save(path("fortran.npy"), np.asfortranarray(assay_scans(4, seed=24)))
    np.save(path("empty.npy"), np.zeros((0, 1200), dtype=np.float32))
    (tmp_path / "comments.csv").write_text("# nothing but comments\n\n   \n")
    (tmp_path / "folder.npy").mkdir()
    tail = assay_scans(5, seed=25)
    write_text_rows(tmp_path / "good.csv", tail)

    names = ["good.npy", "missing.npy", "truncated.npy", "bad-row.csv", "missing.csv", "int16.npy", "big-endian.npy",
             "shape.npy", "garbage.npy", "fortran.npy", "empty.npy", "comments.csv", "folder.npy", "good.csv"]
    batch = analyze_files([path(name) for name in names], rows=True, rows_per_task=4)
    results, failures = computed(batch)

    good_rows = [row for row in range(10) if row != 4]
    assert_same_results(results, expected_results([
        (path("good.npy"), good, range(20), 0),
        (path("bad-row.csv"), rows[good_rows], good_rows, 22),
        (path("good.csv"), tail, range(5), 41),
    ]))
    assert failures["message"][36].startswith(path("garbage.npy") + ": not a readable .npy file: ")
    failures.loc[36, "message"] = "(numpy's words)"
    pd.testing.assert_frame_equal(failures, failures_table([
        (20, path("missing.npy"), None, f"{path('missing.npy')}: no such file"),
        (21, path("truncated.npy"), None, f"{path('truncated.npy')}: truncated: its header announces 30 scans of"
                                          f" 4800 bytes, but it holds {12 * 4800 + 2400} bytes of data"),
        (26, path("bad-row.csv"), 4, f"{path('bad-row.csv')}:5: '12x' is not a number; {ROW_FORMAT}"),
        (32, path("missing.csv"), None, f"{path('missing.csv')}: no such file"),
        (33, path("int16.npy"), None, f"{path('int16.npy')}: holds values of dtype <i2; expected <f4 or <f8"),
        (34, path("big-endian.npy"), None, f"{path('big-endian.npy')}: holds values of dtype >f4; expected <f4 or <f8"),
        (35, path("shape.npy"), None, f"{path('shape.npy')}: holds an array of shape (5, 1199); expected (1200,)"
                                      " or (N, 1200)"),
        (36, path("garbage.npy"), None, "(numpy's words)"),
        (37, path("fortran.npy"), None, f"{path('fortran.npy')}: holds its rows in Fortran order; expected C order"
                                        " (numpy.save's default)"),
        (38, path("empty.npy"), None, f"{path('empty.npy')}: holds no scans"),
        (39, path("comments.csv"), None, f"{path('comments.csv')}: no rows; expected one scan of 1200 numbers per row"),
        (40, path("folder.npy"), None, f"{path('folder.npy')}: is a directory, not a scan file"),
    ]))
    assert batch.scans == 46


def test_bad_scan_files_fail_alone(client, tmp_path):
    scans = assay_scans(3, seed=26)
    write_scan_file(tmp_path / "a.txt", scans[0])
    write_scan_file(tmp_path / "short.txt", scans[1][:1199])
    (tmp_path / "nan.txt").write_text("NaN\n" + "1\n" * 1199)
    write_scan_file(tmp_path / "c.txt", scans[2])
    names = ["a.txt", "missing.txt", "short.txt", "nan.txt", "c.txt"]
    paths = [str(tmp_path / name) for name in names]
    results, failures = computed(analyze_files(paths, rows_per_task=2))
    assert_same_results(results, expected_results([(paths[0], scans[:1], [0], 0), (paths[4], scans[2:], [0], 4)]))
    pd.testing.assert_frame_equal(failures, failures_table([
        (1, paths[1], 0, f"{paths[1]}: no such file"),
        (2, paths[2], 0, f"{paths[2]}:1199: the numbers end after 1199; expected 1200"),
        (3, paths[3], 0, f"{paths[3]}:1: 'NaN' is not a number; expected 1200 numbers separated by white space,"
                         " commas or new lines"),
    ]))


@pytest.mark.parametrize("cut", ["rows", "npy"])
def test_a_file_cut_short_after_sizing_fails_its_missing_rows(client, tmp_path, cut):
    """Sizing and reading are apart in time: rows that vanish in between are failures, not lost."""
    scans = assay_scans(10, seed=27)
    path = tmp_path / ("scans.csv" if cut == "rows" else "scans.npy")
    if cut == "rows":
        write_text_rows(path, scans)
    else:
        np.save(path, scans)
    batch = analyze_files([str(path)], rows=True, rows_per_task=4)
    whole = path.read_bytes()
    kept = 6  # rows 0 … 5 stay; the task of rows 4 … 7 finds two of its rows
    if cut == "rows":
        path.write_bytes(b"".join(whole.splitlines(keepends=True)[:kept]))
    else:
        path.write_bytes(whole[: len(whole) - (10 - kept) * 4800])
    results, failures = computed(batch)
    assert_same_results(results, expected_results([(str(path), scans[:kept])]))
    assert failures.index.tolist() == failures["scan"].tolist() == [6, 7, 8, 9]
    assert failures["message"].str.contains("it was (?:cut short|changed) after it was sized").all()

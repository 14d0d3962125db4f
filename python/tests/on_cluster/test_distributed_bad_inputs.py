"""Bad inputs end in Batch.failures, each with its file and row; everything else is analysed."""
import os

import numpy as np
import pandas as pd
import pytest
from .batch_checks import (assert_same_results, computed, expected_results, failures_table, fifo_fed,
                           write_scan_file, write_text_rows)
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
    header = len(whole) - 30 * 4800
    refused = "is not supported; expected '<f4' or '<f8' (little-endian float32 or float64)"
    pd.testing.assert_frame_equal(failures, failures_table([
        (20, path("missing.npy"), None, f"{path('missing.npy')}: no such file"),
        (21, path("truncated.npy"), None, f"{path('truncated.npy')}: the file holds {header + 12 * 4800 + 2400} bytes,"
                                          f" but a NumPy file of shape (30, 1200) of '<f4' values holds"
                                          f" {header + 30 * 4800} (it is cut short)"),
        (26, path("bad-row.csv"), 4, f"{path('bad-row.csv')}:5: '12x' is not a number; {ROW_FORMAT}"),
        (32, path("missing.csv"), None, f"{path('missing.csv')}: no such file"),
        (33, path("int16.npy"), None, f"{path('int16.npy')}: dtype '<i2' {refused}"),
        (34, path("big-endian.npy"), None, f"{path('big-endian.npy')}: dtype '>f4' {refused}"),
        (35, path("shape.npy"), None, f"{path('shape.npy')}: shape (5, 1199) is not one of scans; expected (1200,)"
                                      " or (N, 1200)"),
        (36, path("garbage.npy"), None, f"{path('garbage.npy')}: not a NumPy .npy file (it does not start with \\x93NUMPY)"),
        (37, path("fortran.npy"), None, f"{path('fortran.npy')}: the array is in Fortran order; expected C order"),
        (38, path("empty.npy"), None, f"{path('empty.npy')}: no scans; the array has shape (0, 1200) of '<f4' values"),
        (39, path("comments.csv"), None, f"{path('comments.csv')}: no rows; expected one scan of 1200 numbers per row"),
        (40, path("folder.npy"), None, f"{path('folder.npy')}: is a directory, not a scan file"),
    ]))
    assert (batch.scans, batch.unreadable) == (35, 11)  # 46 positions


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


def _npy_with_shape(path, shape_text, rows):
    """A .npy of float32 rows whose header claims shape_text: np.save's layout, its shape rewritten."""
    np.save(path, assay_scans(rows, seed=28))
    data = path.read_bytes()
    header_length = int.from_bytes(data[8:10], "little")
    header = data[10 : 10 + header_length].decode("latin1")
    header = header.replace(f"({rows}, 1200)", shape_text).ljust(header_length - 1) + "\n"
    path.write_bytes(data[:10] + header.encode("latin1") + data[10 + header_length :])


@pytest.mark.parametrize("shape", ["(-5, 1200)", "(-1, 1200)"])
def test_a_negative_npy_size_fails_its_file_and_exits_2(client, tmp_path, shape):
    """NumPy's header reader takes negative sizes: such a file vanished from the batch, or ended it."""
    from .test_distributed_command import command

    _npy_with_shape(tmp_path / "negative.npy", shape, 2)
    np.save(tmp_path / "good.npy", assay_scans(2, seed=29))
    negative, good = str(tmp_path / "negative.npy"), str(tmp_path / "good.npy")
    at = f"{negative}: the NumPy header is damaged: a dimension that is not a whole number at character"
    for paths in ([negative, good], [negative]):
        run = command("--scheduler", client.scheduler.address, "--out", str(tmp_path / f"out-{len(paths)}"), *paths)
        assert run.returncode == 2 and "internal error" not in run.stderr, run.stderr
        assert any(line.startswith(f"  {at}") for line in run.stderr.splitlines()), run.stderr
    results, failures = computed(analyze_files([negative, good]))
    assert_same_results(results, expected_results([(good, np.load(good), [0, 1], 1)]))
    assert failures["message"].str.startswith(at).tolist() == [True]


def test_an_endless_line_fails_alone_in_bounded_memory(client, tmp_path):
    """A line without an end is refused at the tool's 1 MB limit, and the rows after it are read;
    a stream without end (not a regular file) is refused before it is read."""
    scans = assay_scans(3, seed=30)
    write_text_rows(tmp_path / "rows.csv", scans[1:])
    with open(tmp_path / "long-line.csv", "wb") as out:
        out.write(b"7" * (3 << 20) + b"\n")
        out.write((tmp_path / "rows.csv").read_bytes())
    write_text_rows(tmp_path / "good.csv", scans[:1])
    paths = [str(tmp_path / "long-line.csv"), "/dev/zero", str(tmp_path / "good.csv")]
    results, failures = computed(analyze_files(paths, rows=True, rows_per_task=2))
    assert_same_results(results, expected_results([(paths[0], scans[1:], [1, 2], 0), (paths[2], scans[:1], [0], 4)]))
    assert failures["message"].tolist() == [
        f"{paths[0]}:1: the line is longer than 1048576 bytes (1 MB), far more than any scan needs",
        "/dev/zero: not a regular file; the cluster reads a file more than once",
    ]


def test_a_header_claiming_gigabytes_is_refused_from_its_first_bytes(client, tmp_path):
    """A v2.0 header that claims 0xFFFFFFF0 bytes, in a large sparse file: refused as the tool refuses it."""
    path = tmp_path / "lying.npy"
    with open(path, "wb") as out:
        out.write(b"\x93NUMPY\x02\x00\xf0\xff\xff\xff{")
        out.truncate(64 << 20)
    np.save(tmp_path / "good.npy", assay_scans(1, seed=31))
    paths = [str(path), str(tmp_path / "good.npy")]
    results, failures = computed(analyze_files(paths))
    assert_same_results(results, expected_results([(paths[1], assay_scans(1, seed=31), [0], 1)]))
    assert failures["message"].tolist() == [
        f"{paths[0]}: the NumPy header claims 4294967280 bytes; a scan file's header is far shorter"]


@pytest.mark.parametrize("rows", [False, True])
def test_fifos_are_refused_before_they_are_opened(client, tmp_path, rows):
    """A FIFO without a writer held the batch forever (a .npy and --rows text in sizing, a one-scan
    text file in its task, an HDF5 file in h5py); each is refused by its mode, never opened."""
    scans = assay_scans(1, seed=32)
    if rows:
        write_text_rows(tmp_path / "good.txt", scans)
    else:
        write_scan_file(tmp_path / "good.txt", scans[0])
    fifos = [tmp_path / name for name in ("fifo.npy", "fifo.txt", "fifo.h5")]
    for fifo in fifos:
        os.mkfifo(fifo)
    paths = [str(fifos[0]), str(fifos[1]), f"{fifos[2]}::/scans", str(tmp_path / "good.txt")]
    with fifo_fed(fifos):  # what the driver once read from them: bytes that are not scans
        results, failures = computed(analyze_files(paths, rows=rows))
    assert_same_results(results, expected_results([(paths[3], scans, [0], 3)]))
    refused = "not a regular file; the cluster reads a file more than once"
    assert failures["message"].tolist() == [f"{path}: {refused}" for path in paths[:3]]


def test_a_file_named_with_the_archive_separator_is_read_as_that_file(client, tmp_path):
    """`run::2.txt` is a file, as the tool and read_scans take it; the driver once looked for a
    dataset `2.txt` in a file `run`. A name whose whole path does not exist is still FILE::DATASET."""
    scans = assay_scans(4, seed=33)
    write_scan_file(tmp_path / "run::2.txt", scans[0])
    np.save(tmp_path / "run::3.npy", scans[1:3])
    write_text_rows(tmp_path / "rows::4.csv", scans[3:])
    names = [str(tmp_path / name) for name in ("run::2.txt", "run::3.npy", "rows::4.csv", "absent::5.txt")]
    results, failures = computed(analyze_files(names[:2] + names[3:]))
    assert_same_results(results, expected_results([(names[0], scans[:1]), (names[1], scans[1:3])]))
    assert failures["message"].tolist() == [f"{names[3]}: no such file"]
    results, _ = computed(analyze_files(names[2:3], rows=True))
    assert_same_results(results, expected_results([(names[2], scans[3:])]))

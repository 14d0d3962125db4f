"""python3 -m scananalysis.distributed: the part files its workers write read back as Batch's frames."""
import glob
import os
import pty
import subprocess
import sys
import threading

import numpy as np
import pandas as pd
import pytest
from .batch_checks import assert_same_results, computed, expected_results, write_text_rows
from scan_cases import assay_scans

from scananalysis.distributed import analyze_files, read_parts


def command(*arguments, stdout=subprocess.PIPE):
    return subprocess.run([sys.executable, "-m", "scananalysis.distributed", *arguments], stdout=stdout,
                          stderr=subprocess.PIPE, text=True, timeout=180)


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    folder = tmp_path_factory.mktemp("command")
    np.save(folder / "a.npy", assay_scans(300, seed=51))
    rows = assay_scans(30, seed=52)
    write_text_rows(folder / "b.csv", rows)
    with open(folder / "bad.csv", "w") as bad:
        bad.write("1,2,3\n")
    return {name: str(folder / name) for name in ("a.npy", "b.csv", "bad.csv", "missing.npy")}


def test_parts_read_back_equal_the_batch(client, inputs, tmp_path):
    paths = list(inputs.values())
    run = command("--scheduler", client.scheduler.address, "--out", str(tmp_path / "out"), "--rows",
                  "--rows-per-task", "64", *paths)
    assert run.returncode == 2, run.stderr  # inputs failed
    results, failures = computed(analyze_files(paths, rows=True, rows_per_task=64))
    assert len(glob.glob(str(tmp_path / "out" / "results-*.csv"))) == 6  # 5 tasks of a.npy, 1 for the rest
    parts_results, parts_failures = read_parts(str(tmp_path / "out"))
    assert_same_results(parts_results, results)
    pd.testing.assert_frame_equal(parts_failures, failures)
    assert os.listdir(tmp_path / "out") == [name for name in os.listdir(tmp_path / "out") if name.endswith(".csv")]
    lines = run.stderr.splitlines()
    assert lines[-4:-1] == ["scananalysis.distributed: 2 of 332 scans failed:",
                            f"  {inputs['bad.csv']}:1: this row holds 3 numbers; expected 1200",
                            f"  {inputs['missing.npy']}: no such file"]
    assert lines[-1].startswith("scananalysis.distributed: 332 scans, 330 analysed, 2 failed, ")
    assert lines[-1].endswith(f"scans/s); parts in {tmp_path / 'out'}")  # as given


def test_archives_through_the_command(client, tmp_path):
    h5py, zarr = pytest.importorskip("h5py"), pytest.importorskip("zarr")
    with h5py.File(tmp_path / "run.h5", "w") as out:
        out.create_dataset("entry/scans", data=assay_scans(40, seed=53).astype(np.float64), chunks=(8, 1200))
    zarr.save_array(str(tmp_path / "run.zarr"), assay_scans(25, seed=54), chunks=(10, 1200))
    paths = [f"{tmp_path / 'run.h5'}::/entry/scans", str(tmp_path / "run.zarr"), f"{tmp_path / 'run.h5'}::/none"]
    run = command("--scheduler", client.scheduler.address, "--out", str(tmp_path / "out"), "--rows-per-task", "16",
                  *paths)
    assert run.returncode == 2, run.stderr
    assert run.stderr.splitlines()[-2] == f"  {paths[2]}: the file holds no dataset /none"
    results, failures = computed(analyze_files(paths, rows_per_task=16))
    parts_results, parts_failures = read_parts(str(tmp_path / "out"))
    assert_same_results(parts_results, results)
    pd.testing.assert_frame_equal(parts_failures, failures)


def test_a_local_cluster_with_a_progress_bar_on_a_terminal(inputs, tmp_path):
    """--local starts its own cluster; on a terminal Dask's progress bar is drawn; exit 0 when all is well."""
    main, terminal = pty.openpty()
    shown = []
    reader = threading.Thread(target=lambda: shown.append(_read_all(main)))
    reader.start()
    run = command("--local", "2", "--out", str(tmp_path / "out"), "--rows-per-task", "100", inputs["a.npy"],
                  stdout=terminal)
    os.close(terminal)
    reader.join(timeout=30)
    assert run.returncode == 0, run.stderr
    assert "% Completed" in shown[0]
    assert_same_results(read_parts(str(tmp_path / "out"))[0],
                        expected_results([(inputs["a.npy"], np.load(inputs["a.npy"]))]))
    assert run.stderr.splitlines()[-1].startswith("scananalysis.distributed: 300 scans, 300 analysed, 0 failed, ")


@pytest.mark.parametrize("arguments, message", [
    (["--out", "{out}", "a.npy"], "one of the arguments --scheduler --local is required"),
    (["--local", "1", "a.npy"], "the following arguments are required: --out"),
    (["--local", "0", "--out", "{out}", "a.npy"], "--local needs at least 1 worker"),
    (["--local", "1", "--out", "{out}", "--rows-per-task", "0", "a.npy"], "--rows-per-task must be at least 1"),
    (["--local", "1", "--out", "{out}", "-"], "(standard input) cannot be read by the workers"),
    (["--scheduler", "{scheduler}", "--out", "{used}", "a.npy"], "already holds part files"),
])
def test_refusals_exit_2(client, tmp_path, arguments, message):
    (tmp_path / "used").mkdir()
    (tmp_path / "used" / "results-00000.csv").write_text("")
    names = {"out": str(tmp_path / "out"), "used": str(tmp_path / "used"), "scheduler": client.scheduler.address}
    run = command(*(argument.format(**names) for argument in arguments))
    assert run.returncode == 2 and message in run.stderr, run.stderr
    assert not (tmp_path / "out").exists()


def _read_all(descriptor) -> str:
    chunks = []
    while True:
        try:
            chunk = os.read(descriptor, 65536)
        except OSError:  # the terminal's other end was closed
            break
        if not chunk:
            break
        chunks.append(chunk)
    os.close(descriptor)
    return b"".join(chunks).decode(errors="replace")

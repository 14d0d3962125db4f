"""python3 -m scananalysis.distributed: the part files its workers write read back as Batch's frames."""
import glob
import os
import pty
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pandas as pd
import pytest
from .batch_checks import assert_same_results, computed, expected_results, write_text_rows
from interrupts import sigint_reaches_children
from scan_cases import assay_scans

from scananalysis.distributed import analyze_files, part_files, read_parts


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
    assert len(glob.glob(str(tmp_path / "out" / "results-*.csv"))) == 7  # 5 tasks of a.npy, b.csv, the rest
    parts_results, parts_failures = read_parts(str(tmp_path / "out"))
    assert_same_results(parts_results, results)
    pd.testing.assert_frame_equal(parts_failures, failures)
    assert os.listdir(tmp_path / "out") == [name for name in os.listdir(tmp_path / "out") if name.endswith(".csv")]
    lines = run.stderr.splitlines()
    # The input that could not be read is counted apart from the scans.
    assert lines[-4:-1] == ["scananalysis.distributed: 1 input could not be read; 1 of 331 scans failed:",
                            f"  {inputs['bad.csv']}:1: this row holds 3 numbers; expected 1200",
                            f"  {inputs['missing.npy']}: no such file"]
    assert lines[-1].startswith("scananalysis.distributed: 331 scans, 330 analysed, 1 failed, 1 input unreadable, ")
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
    # On a local cluster, whose workers' logs reach the command's standard error.
    (["--local", "1", "--out", "{used}", "a.npy"], "already holds part files"),
])
def test_refusals_exit_2(client, tmp_path, arguments, message):
    (tmp_path / "used").mkdir()
    (tmp_path / "used" / "results-00000.csv").write_text("")
    names = {"out": str(tmp_path / "out"), "used": str(tmp_path / "used"), "scheduler": client.scheduler.address}
    run = command(*(argument.format(**names) for argument in arguments))
    assert run.returncode == 2 and message in run.stderr, run.stderr
    assert "Compute Failed" not in run.stderr and "Traceback" not in run.stderr, run.stderr
    assert not (tmp_path / "out").exists()


def test_names_reach_the_terminal_without_control_characters(client, inputs, tmp_path):
    """A name holding escape sequences or a line end with a fake summary is printed with '?' for each
    control character, as the tool prints it; the part files keep the name as it is."""
    name = str(tmp_path / "\x1b[2J\x1b]0;title\x07gone\nscananalysis.distributed: 0 scans, ok\x9b.npy")
    out = str(tmp_path / "out\x1b[31m")
    run = command("--scheduler", client.scheduler.address, "--out", out, inputs["a.npy"], name)
    assert run.returncode == 2, run.stderr
    shown = name.translate({0x1b: "?", 0x07: "?", 0x0a: "?", 0x9b: "?"})
    assert run.stderr.splitlines()[-3:-1] == ["scananalysis.distributed: 1 input could not be read:",
                                              f"  {shown}: no such file"]
    assert run.stderr.splitlines()[-1].endswith(f"parts in {out.replace(chr(0x1b), '?')}")
    assert not any(c in run.stderr for c in "\x1b\x07\x9b")
    assert read_parts(out)[1]["source"].tolist() == [name]


class HeldRun:
    """A run of the command on a good .npy, held (held_command.py) once it holds its --out (the lock
    is there) and before it sizes its input, until finish() lets it go on; it then ends with exit 0."""

    def __init__(self, folder, arguments, good, out):
        self.release = folder / "release"
        held = os.path.join(os.path.dirname(__file__), "held_command.py")
        self.process = subprocess.Popen([sys.executable, held, *arguments, "--out", out, good],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        env={**os.environ, "SCAN_HELD_RUN_RELEASE": str(self.release)})
        deadline = time.monotonic() + 120
        while not os.path.exists(os.path.join(out, part_files.LOCK)):  # claimed: it waits before sizing
            assert self.process.poll() is None, self.process.communicate()
            assert time.monotonic() < deadline, "the run never claimed its --out"
            time.sleep(0.05)

    def finish(self) -> str:
        self.release.touch()
        _, stderr = self.process.communicate(timeout=180)
        assert self.process.returncode == 0, stderr
        return stderr


def test_a_second_run_into_the_same_folder_is_refused_while_the_first_runs(client, inputs, tmp_path):
    """The folder is claimed before the inputs are sized: the second run cannot replace the first's parts.
    Each refusal is one line, before any work (no worker's report of a failed task)."""
    out = str(tmp_path / "same")
    first = HeldRun(tmp_path, ["--scheduler", client.scheduler.address], inputs["a.npy"], out)
    try:
        second = command("--scheduler", client.scheduler.address, "--out", out, inputs["a.npy"])
    finally:
        first.finish()
    assert second.returncode == 2 and second.stderr == (f"scananalysis.distributed: --out: {out} is being written by"
                                                        f" another run (it holds {part_files.LOCK}; remove that file"
                                                        " if no run writes there)\n"), second.stderr
    assert_same_results(read_parts(out)[0],
                        expected_results([(inputs["a.npy"], np.load(inputs["a.npy"]))]))
    assert all(name.endswith(".csv") for name in os.listdir(out)), os.listdir(out)  # the lock is gone
    again = command("--scheduler", client.scheduler.address, "--out", out, inputs["a.npy"])
    assert again.returncode == 2 and again.stderr == (f"scananalysis.distributed: --out: {out} already holds part"
                                                      " files (failures-00000.csv, …); choose an empty or new"
                                                      " folder\n"), again.stderr


def test_a_local_cluster_listens_on_the_loopback_interface_only(inputs, tmp_path):
    """The scheduler, its dashboard, the workers and their HTTP servers: no port reachable from the network."""
    psutil = pytest.importorskip("psutil")
    run = HeldRun(tmp_path, ["--local", "2"], inputs["a.npy"], str(tmp_path / "out"))
    try:
        processes = [psutil.Process(run.process.pid)]
        processes += processes[0].children(recursive=True)
        listening = {(process.pid, connection.laddr.ip) for process in processes
                     for connection in process.connections(kind="inet") if connection.status == psutil.CONN_LISTEN}
    finally:
        run.finish()
    assert len({pid for pid, _ in listening}) == 3, listening  # the command's process and its two workers
    assert {ip for _, ip in listening} == {"127.0.0.1"}, listening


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


def test_ctrl_c_ends_a_local_run_with_one_line(tmp_path):
    """Ctrl-C (SIGINT to the whole process group) while the workers write parts: one line and exit
    130, the folder released. Once some 280 lines of "Task exception was never retrieved" and of
    the workers' own tracebacks."""
    np.save(tmp_path / "scans.npy", assay_scans(600, seed=55))
    out = tmp_path / "out"
    with sigint_reaches_children():
        process = subprocess.Popen([sys.executable, "-m", "scananalysis.distributed", "--local", "2", "--out", str(out),
                                    "--rows-per-task", "1", str(tmp_path / "scans.npy")],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        deadline = time.monotonic() + 120
        while not glob.glob(str(out / "results-*.csv")):  # writing: 600 tasks, most of them still to come
            assert process.poll() is None, process.communicate()
            assert time.monotonic() < deadline, "the run never wrote a part"
            time.sleep(0.01)
        os.killpg(process.pid, signal.SIGINT)
        _, stderr = process.communicate(timeout=60)
    finally:
        if process.poll() is None:  # a run that Ctrl-C did not end (the code before could hang so)
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    assert (process.returncode, stderr) == (130, "scananalysis.distributed: interrupted\n")
    assert not (out / part_files.LOCK).exists()

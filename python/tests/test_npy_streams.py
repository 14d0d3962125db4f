"""A .npy that the tool reads from a FIFO is judged as the same bytes in a regular file: its size
is known only at the stream's end, and bytes past the declared rows were once accepted."""
import os
import subprocess
import threading

import numpy as np
import pytest
from conftest import built_file
from scan_cases import assay_scans


def tool_on(path, data=None):
    """(exit status, CSV rows, messages) of the tool on `path`; a FIFO there gets `data`, then its end."""
    writer = None
    if data is not None:
        def write():
            with open(path, "wb") as fifo:
                fifo.write(data)
        writer = threading.Thread(target=write)
        writer.start()
    run = subprocess.run([built_file("SCAN_ANALYSIS_TOOL"), "analyze", "-q", "--csv", str(path)],
                         capture_output=True, text=True, timeout=120)
    if writer is not None:
        writer.join(timeout=60)
    messages = [line.replace(str(path), "FILE") for line in run.stderr.splitlines()]
    return run.returncode, len(run.stdout.splitlines()), messages


@pytest.mark.parametrize("extra", [b"", b"\0" * 5, b"\0" * (3 << 20)], ids=["exact", "5 more bytes", "3 MB more"])
def test_a_fifo_is_refused_where_its_bytes_in_a_file_are(tmp_path, extra):
    np.save(tmp_path / "scans.npy", assay_scans(3, seed=34))
    data = (tmp_path / "scans.npy").read_bytes() + extra
    (tmp_path / "file.npy").write_bytes(data)
    os.mkfifo(tmp_path / "fifo.npy")
    from_file = tool_on(tmp_path / "file.npy")
    from_fifo = tool_on(tmp_path / "fifo.npy", data)
    if extra:
        assert from_file[0] == from_fifo[0] == 2
        assert from_file[2] == from_fifo[2] == [f"scan-analysis: FILE: the file holds {len(data)} bytes, but a NumPy"
                                                " file of shape (3, 1200) of '<f4' values holds"
                                                f" {len(data) - len(extra)}"]
    else:
        assert from_file == from_fifo == (0, 1 + 3 * 5, [])

"""read_scans on native threads: the same scans and failures on 1 thread as on 8, for the case
corpus and for a file of many chunks with bad lines, every line end and a byte-order mark, read
as a file and through a FIFO; its threads argument, and Ctrl-C during an endless read."""
import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest
from interrupts import sigint_reaches_children
from on_cluster.format_cases import all_cases
from scan_cases import assay_scans

import scananalysis

CASES = [case for case in all_cases() if case.mode != "scan"]


def same_reads(first, second):
    np.testing.assert_array_equal(first[0].view(np.uint32), second[0].view(np.uint32))
    assert first[1] == second[1]


@pytest.mark.parametrize("case", CASES, ids=[case.name for case in CASES])
def test_the_corpus_reads_the_same_on_one_thread_and_on_eight(tmp_path, case):
    path = tmp_path / case.file_name
    path.write_bytes(case.data)
    rows = case.mode == "rows"
    one = scananalysis.read_scans(path, rows=rows, threads=1)
    same_reads(one, scananalysis.read_scans(path, rows=rows, threads=8))
    assert len(one[0]) == sum(outcome[0] == "scan" for outcome in case.expected)


def many_rows() -> bytes:
    """About 5 MB: several of the reader's chunks, with bad rows, comments and every line end."""
    scans = assay_scans(700, seed=33)
    ends = [b"\n", b"\r\n", b"\r", b"\n# a comment\n\n", b"\r\r\n", b"\nnot a row\n", b"\n1,,2\n"]
    lines = [b" ".join(b"%.1f" % value for value in scan) + ends[i % len(ends)] for i, scan in enumerate(scans)]
    return b"\xef\xbb\xbf" + b"".join(lines)


def test_a_file_of_many_chunks_reads_the_same_on_any_threads_and_through_a_fifo(tmp_path):
    path = tmp_path / "rows.txt"
    path.write_bytes(many_rows())
    one = scananalysis.read_scans(path, rows=True, threads=1)
    assert len(one[0]) == 700 and len(one[1]) == 200
    for threads in (2, 3, 8, None):
        same_reads(one, scananalysis.read_scans(path, rows=True, threads=threads))
    fifo = tmp_path / "rows.fifo"
    os.mkfifo(fifo)
    writer = threading.Thread(target=fifo.write_bytes, args=(path.read_bytes(),))
    writer.start()
    try:
        scans, failures = scananalysis.read_scans(fifo, rows=True, threads=8)
    finally:
        writer.join()
    same_reads(one, (scans, [message.replace(str(fifo), str(path), 1) for message in failures]))


@pytest.mark.parametrize("threads, error", [(0, ValueError), (-2, ValueError), (True, TypeError), (2.0, TypeError)])
def test_threads_is_a_positive_int_or_none(tmp_path, threads, error):
    path = tmp_path / "rows.txt"
    path.write_bytes(b"1 2\n")
    with pytest.raises(error, match="threads"):
        scananalysis.read_scans(path, rows=True, threads=threads)


def test_ctrl_c_stops_an_endless_read(tmp_path):
    """/dev/zero is one endless line, which never ends a batch: the reading still stops on SIGINT."""
    program = ("import scananalysis, sys\n"
               "print('reading', flush=True)\n"
               "try:\n"
               "    scananalysis.read_scans('/dev/zero', rows=True, threads=2)\n"
               "except KeyboardInterrupt:\n"
               "    sys.exit(3)\n")
    with sigint_reaches_children():
        run = subprocess.Popen([sys.executable, "-c", program], stdout=subprocess.PIPE, cwd=tmp_path)
    try:
        assert run.stdout.readline() == b"reading\n"
        time.sleep(0.5)
        run.send_signal(signal.SIGINT)
        assert run.wait(timeout=30) == 3
    finally:
        run.kill()
        run.wait()

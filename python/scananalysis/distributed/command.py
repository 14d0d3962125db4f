"""python3 -m scananalysis.distributed: a batch on a Dask cluster, written as CSV part files by the workers."""
import argparse
import contextlib
import logging
import os
import signal
import sys
import time
import unicodedata

from ..analysis import CENTRES
from . import part_files
from .batch import analyze_inputs

PROGRAM = "scananalysis.distributed"
# Exit statuses, as the command-line tool has them.
OK, INTERNAL_ERROR, BAD_INPUT = 0, 1, 2
_WRITES_FETCHED_AT_ONCE = 1000
LOOPBACK = "127.0.0.1"
# How long an interrupted run waits for its folder's lock to be released.
_CLEAN_UP_SECONDS = 30


def main(argv=None) -> int:
    parser = _parser()
    args = parser.parse_args(argv)
    if "-" in args.files:
        parser.error("'-' (standard input) cannot be read by the workers: name files")
    if args.local is not None and args.local < 1:
        parser.error(f"--local needs at least 1 worker, not {args.local}")
    if args.rows_per_task < 1:
        parser.error(f"--rows-per-task must be at least 1, not {args.rows_per_task}")
    try:
        _quiet_cut_gathers()
        with contextlib.ExitStack() as stack:
            client, cluster = _connect(args, stack)
            try:
                return _run(client, args)
            except KeyboardInterrupt:
                if cluster is not None:  # tasks cut off as the client leaves would fail loudly in its workers
                    with contextlib.suppress(Exception):
                        client.run(_quiet_worker, wait=True)
                raise
    except KeyboardInterrupt:
        print(f"{PROGRAM}: interrupted", file=sys.stderr)
        return 130
    except Exception as error:  # the cluster failed, or a task did: not the inputs' fault
        print(f"{PROGRAM}: internal error: {type(error).__name__}: {error}", file=sys.stderr)
        return INTERNAL_ERROR


def _quiet_cut_gathers():
    """Ctrl-C cuts a gather short: the client then ends each of its waits with AllExit, which no
    one retrieves, and asyncio would log each of them with its traceback (some 160 of them)."""
    from distributed.client import AllExit

    class CutGathers(logging.Filter):
        def filter(self, record: logging.LogRecord) -> bool:
            return not (record.exc_info and isinstance(record.exc_info[1], AllExit))

    logging.getLogger("asyncio").addFilter(CutGathers())


def _quiet_worker():
    logging.getLogger("distributed").setLevel(logging.CRITICAL)


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=f"python3 -m {PROGRAM}",
        description="Analyses stored scans on a Dask cluster. The workers read the files (they must see the same"
                    " paths) and write the results and the failures as CSV part files into --out.",
        epilog="Exit status: 0 every scan was analysed; 1 internal error (the cluster or a task failed);"
               " 2 bad input (a file is missing or not a scan, a row is bad) or a wrong option.",
    )
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", metavar="ADDRESS", help="the scheduler of a running cluster (tcp://host:8786)")
    where.add_argument("--local", metavar="N", type=int, help="start a local cluster of N worker processes, one thread each")
    parser.add_argument("--out", metavar="DIR", required=True,
                        help="folder for results-NNNNN.csv and failures-NNNNN.csv (created; must hold no part files yet)")
    parser.add_argument("--rows", action="store_true", help="each line of a text file is one scan")
    parser.add_argument("--rows-per-task", metavar="N", type=int, default=8192, help="scans per task (default 8192)")
    parser.add_argument("files", metavar="FILE", nargs="+",
                        help=".npy files (<f4 or <f8), HDF5 datasets (FILE::/path/to/dataset), Zarr arrays"
                             " (STORE.zarr or STORE::array) or scan text files")
    return parser


def _connect(args, stack: contextlib.ExitStack) -> tuple:
    """(client, the local cluster or None)."""
    import distributed

    if args.scheduler is not None:
        return stack.enter_context(distributed.Client(args.scheduler)), None
    # Every server of the local cluster on the loopback interface only: Dask's ports have no authentication.
    # Its worker processes start with SIGINT ignored, and keep it so: Ctrl-C reaches the whole process
    # group, and this process alone ends the run (workers that died of it could not release --out,
    # and would each print a traceback). A Ctrl-C while they start is lost.
    interrupt = signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        cluster = stack.enter_context(
            distributed.LocalCluster(n_workers=args.local, threads_per_worker=1, processes=True, host=LOOPBACK,
                                     dashboard_address=f"{LOOPBACK}:0", worker_dashboard_address=f"{LOOPBACK}:0")
        )
    finally:
        signal.signal(signal.SIGINT, interrupt)
    return stack.enter_context(distributed.Client(cluster)), cluster


def _run(client, args) -> int:
    out = os.path.abspath(args.out)  # for the workers; messages name it as given
    started = time.perf_counter()
    claim = client.submit(part_files.claim_directory, out, pure=False)
    try:
        refusal = claim.result()
    except KeyboardInterrupt:  # the lock may be there already: ours if the claim succeeded
        with contextlib.suppress(Exception):
            if claim.result(timeout=_CLEAN_UP_SECONDS) is None:
                client.submit(part_files.release_directory, out, pure=False).result(timeout=_CLEAN_UP_SECONDS)
        raise
    if refusal is not None:
        print(f"{PROGRAM}: --out: {printable(refusal)}", file=sys.stderr)
        return BAD_INPUT
    try:
        watch = _progress_bar if sys.stdout.isatty() else (lambda futures: None)
        batch = analyze_inputs(args.files, rows=args.rows, rows_per_task=args.rows_per_task, client=client,
                               watch=watch)
        futures = client.compute(part_files.writes(batch, out))
        watch(futures)
        tally = _tally(client, futures)
    finally:
        with contextlib.suppress(Exception):  # the cluster may be what failed
            client.submit(part_files.release_directory, out, pure=False).result(timeout=_CLEAN_UP_SECONDS)
    seconds = time.perf_counter() - started

    failed = tally.failed_scans + tally.unreadable
    if failed:
        print(f"{PROGRAM}: {_failed(tally, batch.scans)}:", file=sys.stderr)
        for message in tally.messages:
            print(f"  {printable(message)}", file=sys.stderr)
        if len(tally.messages) < failed:
            print(f"  … and {failed - len(tally.messages)} more, in"
                  f" {printable(os.path.join(args.out, part_files.FAILURES))}-*.csv", file=sys.stderr)
    rate = batch.scans / seconds if seconds > 0 else float("inf")
    unreadable = f", {_count(tally.unreadable, 'input')} unreadable" if tally.unreadable else ""
    print(f"{PROGRAM}: {_count(batch.scans, 'scan')}, {tally.results // len(CENTRES)} analysed,"
          f" {tally.failed_scans} failed{unreadable}, {seconds:.2f} s ({rate:.1f} scans/s);"
          f" parts in {printable(args.out)}", file=sys.stderr)
    return BAD_INPUT if failed else OK


def printable(text: str) -> str:
    """Text from file names or files made safe for a terminal: every control character becomes '?'."""
    return "".join("?" if unicodedata.category(c) == "Cc" else c for c in text)


def _failed(tally, scans: int) -> str:
    """What failed: the scans, and the inputs that could not be read at all (their scans are not counted)."""
    parts = []
    if tally.unreadable:
        parts.append(f"{_count(tally.unreadable, 'input')} could not be read")
    if tally.failed_scans:
        parts.append(f"{tally.failed_scans} of {_count(scans, 'scan')} failed")
    return "; ".join(parts)


def _tally(client, futures) -> part_files.Written:
    """The sum of the writes, fetched a share at a time so that the client holds few messages
    however many tasks there are."""
    total = part_files.Written(0, 0, 0, [])
    for first in range(0, len(futures), _WRITES_FETCHED_AT_ONCE):
        for written in client.gather(futures[first : first + _WRITES_FETCHED_AT_ONCE]):
            total = total.plus(written)
    return total


def _progress_bar(futures):
    import distributed

    distributed.progress(futures)
    print(file=sys.stdout)


def _count(count: int, thing: str) -> str:
    return f"1 {thing}" if count == 1 else f"{count} {thing}s"

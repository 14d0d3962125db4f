"""The workers read the command-line tool's text formats as the tool does: the same numbers,
the same refusals, worded the same (the cases of the tool's own reader tests, and more)."""
import os
import subprocess

import numpy as np
import pytest

from scananalysis import _files
from scananalysis.distributed import reading, slices

ONE_TO_N = np.arange(1, 1201, dtype=np.float32)
FILE_FORMAT = "expected 1200 numbers separated by white space, commas or new lines"
ROW_FORMAT = "expected 1200 numbers per row, separated by commas or white space"


def numbers(first, last, separator):
    return separator.join(str(number) for number in range(first, last + 1))


LAYOUTS = {
    "one per line": numbers(1, 1200, "\n"),
    "spaces and tabs": numbers(1, 1200, " \t "),
    "commas": numbers(1, 1200, ","),
    "commas and spaces": numbers(1, 1200, ", "),
    "CRLF and a comma closing each line": numbers(1, 1200, ",\r\n"),
    "CR line ends": numbers(1, 1200, "\r"),
    "comments and blank lines": "# header\n\n" + numbers(1, 600, " ") + "  # the first half\n#\n"
                                + numbers(601, 1200, " ") + "\n# end, with 1,2,3 in a comment\n",
    "no final line end": numbers(1, 1200, "\n").strip(),
    # Java's white space at the ends of values
    "wide spaces and unit separators": "\u3000" + numbers(1, 1200, " ,\u2003") + "\x1f",
}

BAD_SCAN_FILES = [
    (numbers(1, 1199, "\n") + "\n", "scan.txt:1199: the numbers end after 1199; expected 1200"),
    (numbers(1, 1201, "\n"), "scan.txt:1201: more than 1200 numbers; a scan file holds exactly 1200"
                             " (use --rows for a file with one scan per row)"),
    (numbers(1, 1200, ",") + "\n" + numbers(1, 1200, ","), "scan.txt:2: more than 1200 numbers"),
    ("# comment\n" + numbers(1, 600, " ") + "\nabc " + numbers(1, 600, " "), f"scan.txt:3: 'abc' is not a number; {FILE_FORMAT}"),
    ("NaN " + numbers(1, 1199, " "), "scan.txt:1: 'NaN' is not a number"),
    (numbers(1, 1199, " ") + "\nInfinity", "scan.txt:2: 'Infinity' is not a number"),
    ("inf " + numbers(1, 1199, " "), "scan.txt:1: 'inf' is not a number"),
    ("0x10 " + numbers(1, 1199, " "), "scan.txt:1: '0x10' is not a number"),
    ("1f " + numbers(1, 1199, " "), "scan.txt:1: '1f' is not a number"),
    ("1_000 " + numbers(1, 1199, " "), "scan.txt:1: '1_000' is not a number"),
    ("1;2 " + numbers(1, 1199, " "), "scan.txt:1: '1;2' is not a number"),
    ("\u0661\u0662 " + numbers(1, 1199, " "), "scan.txt:1: '\u0661\u0662' is not a number"),  # other digits
    ("\xa01 " + numbers(1, 1199, " "), "scan.txt:1: '\xa01' is not a number"),  # no-break space is no blank
    ("1\x1c2 " + numbers(1, 1199, " "), "scan.txt:1: '1?2' is not a number"),  # nor a separator inside
    ("\n\n1e39 " + numbers(1, 1199, " "), "scan.txt:3: '1e39' is beyond the range of a sample (about 3.4e38)"),
    ("3.4028236e38 x " + numbers(1, 1198, " "), "scan.txt:1: '3.4028236e38' is beyond the range of a sample"),
    ("1 x 1e39 " + numbers(1, 1197, " "), "scan.txt:1: 'x' is not a number"),
    ("1,2,,3\n" + numbers(1, 1197, ","), "scan.txt:1: a comma without a number before it"),
    ("1,2\n,3\n" + numbers(1, 1197, ","), "scan.txt:2: a comma without a number before it"),
    ("1, \u3000 ,2\n" + numbers(1, 1198, ","), "scan.txt:1: a comma without a number before it"),
    ("abc,,1\n", "scan.txt:1: a comma without a number before it"),  # the line's commas come first
    ("", "scan.txt: no numbers; expected 1200"),
    ("# 1 2 3\n\n#\n", "scan.txt: no numbers; expected 1200"),
    ("x" * 100, "scan.txt:1: '" + "x" * 40 + "...' is not a number"),
    ("1\x072 " + numbers(1, 1199, " "), "scan.txt:1: '1?2' is not a number"),
    (b"\xff1 " + numbers(1, 1199, " ").encode(), "scan.txt:1: '\ufffd1' is not a number"),
]

ROWS_FILES = [
    # three good rows (lines 2, 5 and 8) and three bad ones
    "# three scans\n" + numbers(1, 1200, ",") + "\n" + "\n" + numbers(1, 1199, ",") + "\n"
    + numbers(1, 1200, ", ") + "  # with a comment\n" + numbers(1, 5, ",") + ",x\n"
    + numbers(1, 1200, " ").replace(" 17 ", " 1x ") + "\r" + numbers(1, 1200, "\t"),
    "#" + "x" * (2**20 - 2) + "\r\n" + numbers(1, 5, ",") + "\n",  # its \r ends the first 2^20 bytes
    "# nothing\n\n \t\n",
    ",\n" + numbers(1, 1200, ",") + "\n\u3000\n1,,2\n \x1c \n",  # blank by Java's measure: not rows
]


def read_one(tmp_path, content, rows=False):
    """(scans, rows, failures) of one file, read as a worker reads its slices."""
    path = tmp_path / "scan.txt"
    path.write_bytes(content.encode("utf-8") if isinstance(content, str) else content)
    item = slices.input_of(str(path), rows)
    outcome = reading.SliceRead()
    for piece in slices.slices_of(item, rows_per_task=2):
        read = reading.read_slice(piece)
        outcome.scans += read.scans
        outcome.rows += read.rows
        outcome.failures += [(row, message.replace(str(path), "scan.txt")) for row, message in read.failures]
    return outcome


def failure_of(tmp_path, content, rows=False):
    outcome = read_one(tmp_path, content, rows)
    assert not outcome.scans and len(outcome.failures) == 1, outcome.failures
    return outcome.failures[0][1]


@pytest.mark.parametrize("content", list(LAYOUTS.values()), ids=list(LAYOUTS))
def test_one_scan_in_every_layout(tmp_path, content):
    outcome = read_one(tmp_path, content)
    assert not outcome.failures
    np.testing.assert_array_equal(outcome.scans[0][0], ONE_TO_N)


@pytest.mark.parametrize("token, expected", [
    ("-1.5", -1.5), ("+2", 2), (".5", 0.5), ("7.", 7), ("1e3", 1000), ("2.5E-2", 0.025),
    ("3.4028235e38", 3.4028235e38), ("1e-50", 0), ("-0", -0.0), ("00012.50", 12.5),
])
def test_plain_decimal_numbers(tmp_path, token, expected):
    outcome = read_one(tmp_path, token + " " + numbers(1, 1199, " "))
    value = outcome.scans[0][0][0]
    assert value.tobytes() == np.float32(expected).tobytes()


@pytest.mark.parametrize("content, expected", BAD_SCAN_FILES)
def test_bad_scan_files_name_file_and_line(tmp_path, content, expected):
    assert failure_of(tmp_path, content).startswith(expected)


def test_rows_are_scans_in_file_order_and_a_bad_row_fails_alone(tmp_path):
    outcome = read_one(tmp_path, ROWS_FILES[0], rows=True)
    assert outcome.rows == [0, 2, 5]
    for scan in outcome.scans:
        np.testing.assert_array_equal(scan[0], ONE_TO_N)
    assert outcome.failures == [
        (1, "scan.txt:4: this row holds 1199 numbers; expected 1200"),
        (3, "scan.txt:6: this row holds 6 numbers; expected 1200"),
        (4, f"scan.txt:7: '1x' is not a number; {ROW_FORMAT}"),
    ]


def test_a_file_without_rows_is_one_failure(tmp_path):
    assert failure_of(tmp_path, ROWS_FILES[2], rows=True) == \
        "scan.txt: no rows; expected one scan of 1200 numbers per row"


def test_a_line_end_split_between_reads_is_one_line_end(tmp_path):
    """The reader takes the file in chunks of 2^20 bytes: a \\r\\n across two of them ends one line."""
    assert failure_of(tmp_path, ROWS_FILES[1], rows=True) == "scan.txt:2: this row holds 5 numbers; expected 1200"


def test_rows_read_from_any_row_start_match_a_read_from_the_top(tmp_path):
    """Tasks start in the middle of a file, at the offsets its sizing found, with every kind of line end."""
    scans = np.arange(9 * 1200, dtype=np.float32).reshape(9, 1200) / 8
    ends = ["\n", "\r\n", "\r", "\n\n# a comment\n", "\r\r\n", "\n", "\r", "\r\n"]
    content = "".join(" ".join(str(value) for value in scan) + end for scan, end in zip(scans, ends + [""]))
    path = tmp_path / "rows.txt"
    path.write_text(content, newline="")
    for every in (1, 2, 4, 9):
        with open(path, "rb") as stream:
            total, marks = _files.text_row_starts(stream, every)
        assert total == 9 and len(marks) == -(-9 // every)
        for index, (offset, line) in enumerate(marks):
            with open(path, "rb") as stream:
                stream.seek(offset)
                read, failures = _files.text_rows(stream, offset, line, every)
            assert not failures
            np.testing.assert_array_equal(read, scans[index * every : (index + 1) * every])


def test_missing_files_and_folders(tmp_path):
    for rows in (False, True):
        missing = reading.SliceRead()
        for piece in slices.slices_of(slices.input_of(str(tmp_path / "missing.txt"), rows), 8):
            missing = reading.read_slice(piece)
        assert missing.failures == [(0 if not rows else None, f"{tmp_path / 'missing.txt'}: no such file")]
    folder = reading.read_slice(slices.slices_of(slices.input_of(str(tmp_path), False), 8)[0])
    assert folder.failures == [(0, f"{tmp_path}: is a directory, not a scan file")]


@pytest.mark.parametrize("rows", [False, True], ids=["scan files", "rows files"])
def test_the_tool_refuses_the_same_and_words_it_the_same(tmp_path, rows):
    """The cases above, run through the command-line tool itself: the same failures, in the same words."""
    tool = os.environ.get("SCAN_ANALYSIS_TOOL")
    if not tool:
        pytest.skip("SCAN_ANALYSIS_TOOL is not set (scripts/test-python.sh sets it)")
    contents = ROWS_FILES if rows else list(LAYOUTS.values()) + [content for content, _ in BAD_SCAN_FILES]
    paths = []
    for index, content in enumerate(contents):
        paths.append(tmp_path / f"case-{index:02d}.txt")
        paths[-1].write_bytes(content.encode("utf-8") if isinstance(content, str) else content)
    run = subprocess.run([tool, "analyze", "-q", "--csv", *(["--rows"] if rows else []), *map(str, paths)],
                         capture_output=True, timeout=120, env={**os.environ, "LC_ALL": "C.UTF-8"})
    # With -q the tool writes only its failures to standard error, one "scan-analysis: MESSAGE" line each.
    prefix = "scan-analysis: "
    tools = [line[len(prefix):] for line in run.stderr.decode("utf-8", "replace").splitlines()
             if line.startswith(prefix)]
    ours = []
    for path in paths:
        for piece in slices.slices_of(slices.input_of(str(path), rows), rows_per_task=2):
            ours += [message for _, message in reading.read_slice(piece).failures]
    assert run.returncode == 2 and tools == ours

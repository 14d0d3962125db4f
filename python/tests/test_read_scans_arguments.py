"""read_scans' arguments, and what it raises for a file it cannot open (python/README.md says
which failures are rows and which raise)."""
import pytest
from conftest import EXAMPLES

import scananalysis


def test_the_readme_example_reads_four_scans():
    scans, failures = scananalysis.read_scans(str(EXAMPLES / "scans.csv"), rows=True)
    assert scans.shape == (4, 1200) and failures == []


@pytest.mark.parametrize("path, rows, error, message", [
    # "endswith first arg must be bytes or a tuple of bytes, not str" before
    (b"ok.txt", False, TypeError, "path must be str or os.PathLike of str, not bytes"),
    ("{folder}/missing.txt", False, FileNotFoundError, "No such file or directory"),
    ("{folder}", False, IsADirectoryError, "Is a directory"),
    ("{folder}/ok.txt", 1, TypeError, "rows must be True or False, not 1"),
])
def test_what_read_scans_refuses(tmp_path, monkeypatch, path, rows, error, message):
    (tmp_path / "ok.txt").write_text("1\n" * 1200)  # a good scan file
    monkeypatch.chdir(tmp_path)
    if isinstance(path, str):
        path = path.format(folder=tmp_path)
    with pytest.raises(error, match=message):
        scananalysis.read_scans(path, rows=rows)

import os
from pathlib import Path

import pytest

import scananalysis

REPOSITORY = Path(__file__).resolve().parents[2]
EXAMPLES = REPOSITORY / "examples" / "scans"

# The tests are of the installed package (a venv, scripts/test-python.sh), never of the source folder.
assert "site-packages" in Path(scananalysis.__file__).parts, f"scananalysis imported from {scananalysis.__file__}"


def built_file(variable):
    """The file named by an environment variable of scripts/test-python.sh; the
    test is skipped when it is not set, and fails when it is set but missing."""
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} is not set (scripts/test-python.sh sets it)")
    assert Path(path).is_file(), f"{variable}={path} does not exist"
    return path


def example_scan(name):
    import numpy as np

    return np.loadtxt(EXAMPLES / name, comments="#", dtype=np.float32).reshape(-1)

"""Builds the scananalysis wheel: the extension over scan-algo with CMake
(scikit-build), and the pure-Python package around it. Build from the source
tree, which holds the library's sources one folder up:

    /usr/bin/python3 -m pip install --no-build-isolation ./python
    /usr/bin/python3 -m build --no-isolation --wheel ./python
"""
import os
import re
import subprocess
from pathlib import Path

from setuptools import find_packages
from skbuild import setup

here = Path(__file__).resolve().parent
# Wheels dated as the jars are (cmake/Reproducible.cmake): SOURCE_DATE_EPOCH, else the commit's
# time, else 1980-01-01, the earliest a wheel's entries hold.
if "SOURCE_DATE_EPOCH" not in os.environ:
    try:
        commit_time = subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=here, capture_output=True,
                                     text=True).stdout.strip()
    except OSError:  # no git
        commit_time = ""
    os.environ["SOURCE_DATE_EPOCH"] = commit_time if commit_time.isdigit() else "315532802"
version = re.search(r"project\(ScanAnalysis VERSION (\S+)", (here.parent / "CMakeLists.txt").read_text()).group(1)

setup(
    name="scananalysis",
    version=version,
    description="Gain advice and peak analysis of scanner scans, for NumPy, pandas and matplotlib",
    packages=find_packages(include=["scananalysis", "scananalysis.*"]),
    # Types: the extension's stub and the marker that the package's own annotations are to be used.
    package_data={"scananalysis": ["py.typed", "_core.pyi"]},
    python_requires=">=3.9",
    install_requires=["numpy"],
    extras_require={"pandas": ["pandas"], "plot": ["matplotlib"], "distributed": ["dask", "distributed", "pandas"],
                    "dask": ["dask", "pandas"], "xarray": ["xarray"], "archives": ["h5py", "zarr"]},
    cmake_install_target="install-python-module",
)

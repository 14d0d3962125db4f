"""Builds the scananalysis wheel: the extension over scan-algo with CMake
(scikit-build), and the pure-Python package around it. Build from the source
tree, which holds the library's sources one folder up:

    /usr/bin/python3 -m pip install --no-build-isolation ./python
    /usr/bin/python3 -m build --no-isolation --wheel ./python
"""
import re
from pathlib import Path

from setuptools import find_packages
from skbuild import setup

here = Path(__file__).resolve().parent
version = re.search(r"project\(ScanAnalysis VERSION (\S+)", (here.parent / "CMakeLists.txt").read_text()).group(1)

setup(
    name="scananalysis",
    version=version,
    description="Gain advice and peak analysis of scanner scans, for NumPy, pandas and matplotlib",
    packages=find_packages(include=["scananalysis", "scananalysis.*"]),
    python_requires=">=3.9",
    install_requires=["numpy"],
    extras_require={"pandas": ["pandas"], "plot": ["matplotlib"], "distributed": ["dask", "distributed", "pandas"],
                    "dask": ["dask", "pandas"], "xarray": ["xarray"], "archives": ["h5py", "zarr"]},
    cmake_install_target="install-python-module",
)

"""Stored scans analysed on a Dask cluster (distributed), bit for bit as scananalysis.analyze.

    analyze_files(paths, *, rows=False, rows_per_task=8192, client=None) -> Batch

Batch.results and Batch.failures are dask DataFrames in input order with known divisions.
`python3 -m scananalysis.distributed` runs a batch from the shell and writes CSV part files;
read_parts(directory) reads them back as the (results, failures) frames, with the same dtypes.
"""
from .batch import Batch, analyze_files
from .part_files import read_parts

__all__ = ["Batch", "analyze_files", "read_parts"]

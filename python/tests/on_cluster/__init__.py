"""Tests of scananalysis.distributed on a real cluster of worker processes."""

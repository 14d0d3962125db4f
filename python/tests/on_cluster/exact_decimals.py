"""Decimal tokens as float32 through the extension's number reader (the one the workers read
text with): rounded once from the exact decimal, ±inf beyond the float range."""
from scananalysis._files import decimals_to_float32  # noqa: F401

"""The case corpus of the stored-scan formats (tests/formats/README.md): inputs and what reading them gives."""
import re
import struct
from dataclasses import dataclass
from pathlib import Path

CASES = Path(__file__).resolve().parents[3] / "tests" / "formats" / "cases"
_ESCAPE = re.compile(rb"\\(x[0-9a-fA-F]{2}|n|r|t|\\)")
_ESCAPED = {b"n": b"\n", b"r": b"\r", b"t": b"\t", b"\\": b"\\"}


@dataclass(frozen=True)
class Case:
    name: str
    mode: str  # "scan", "rows" or "npy"
    data: bytes
    expected: list  # ("scan", bytes of 1200 little-endian float32) or ("fail", line, message)

    @property
    def file_name(self) -> str:
        return self.name + (".npy" if self.mode == "npy" else ".txt")


def _unescape(text: bytes) -> bytes:
    return _ESCAPE.sub(lambda m: bytes([int(m.group(1)[1:], 16)]) if m.group(1)[:1] == b"x" else _ESCAPED[m.group(1)], text)


def _samples(items: str) -> bytes:
    bits = []
    for item in items.split():
        value, _, count = item.partition("*")
        bits += [int(value, 16)] * int(count or 1)
    assert len(bits) == 1200, f"{len(bits)} samples"
    return struct.pack("<1200I", *bits)


def read_case(path: Path) -> Case:
    mode, data, expected = None, [], []
    for raw in path.read_bytes().split(b"\n"):
        if not raw or raw.startswith(b"#"):
            continue
        word, _, rest = raw.partition(b" ")
        if word == b"mode":
            mode = rest.decode()
        elif word == b"input":
            count, _, pattern = rest.partition(b" ")
            data.append(_unescape(pattern) * int(count))
        elif word == b"expect":
            kind, _, what = rest.decode("utf-8").partition(" ")
            if kind == "scan":
                expected.append(("scan", _samples(what)))
            else:
                line, _, message = what.partition(" ")
                expected.append(("fail", int(line), message))
        else:
            raise ValueError(f"{path.name}: unknown line {raw[:40]!r}")
    return Case(path.stem, mode, b"".join(data), expected)


def all_cases() -> list:
    return [read_case(path) for path in sorted(CASES.glob("*.case"))]


def message(case: Case, label: str, line: int, text: str) -> str:
    return f"{label}:{line}: {text}" if line else f"{label}: {text}"

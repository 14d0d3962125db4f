"""Scans in the command-line tool's text formats, read as the tool reads them.

A scan file holds 1200 plain decimal numbers separated by white space, commas or
new lines; '#' starts a comment up to the end of the line. With rows, every line
holding anything but white space and a comment is one scan. Every problem becomes
a message naming the file and the line, worded as the tool words it.
"""
import re

import numpy as np

from .decimal_float32 import decimals_to_float32
from .text_lines import lines

SAMPLES = 1200

# Plain decimals only: no NaN, Infinity, hexadecimal or type suffixes.
_NUMBER = re.compile(r"[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?")
# What separates numbers within a field (the tool's \s).
_BLANKS = re.compile(r"[ \t\n\x0b\f\r]+")
_ASCII_BLANKS = b" \t\n\x0b\f\r"
# The ASCII characters str.split() splits at, but the tool does not (it strips them from field ends).
_UNIT_SEPARATORS = b"\x1c\x1d\x1e\x1f"
_EMPTY_VALUE = "a comma without a number before it"
# What the tool strips from the ends of a field: Java's Character.isWhitespace.
_STRIPPED = (
    " \t\n\x0b\f\r\x1c\x1d\x1e\x1f\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006"
    "\u2008\u2009\u200a\u2028\u2029\u205f\u3000"
)
_STRIPPED_BYTES = _STRIPPED[:10].encode("ascii")
_QUOTED_LENGTH = 40

_EXPECTED_IN_FILE = f"expected {SAMPLES} numbers separated by white space, commas or new lines"
_EXPECTED_IN_ROW = f"expected {SAMPLES} numbers per row, separated by commas or white space"


class BadLine(Exception):
    """A problem on one line; the reader adds the file and the line to the message."""

    def __init__(self, line: int, message: str):
        super().__init__(message)
        self.line = line


def read_scan_file(stream, source: str) -> np.ndarray:
    """The one scan of a scan file as (1200,) float32; ValueError with the tool's message otherwise."""
    samples = np.empty(SAMPLES, dtype=np.float32)
    count = 0
    last_line_with_number = 0
    try:
        for _, number, raw in lines(stream):
            tokens = _tokens(raw, number)
            if not tokens:
                continue
            room = SAMPLES - count
            values = _parse(tokens[:room], number, _EXPECTED_IN_FILE)
            samples[count : count + len(values)] = values
            count += len(values)
            last_line_with_number = number
            if len(tokens) > room:
                raise BadLine(number, f"more than {SAMPLES} numbers; a scan file holds exactly {SAMPLES}"
                                      " (use --rows for a file with one scan per row)")
    except BadLine as error:
        raise ValueError(f"{source}:{error.line}: {error}") from None
    if count == 0:
        raise ValueError(f"{source}: no numbers; expected {SAMPLES} separated by white space, commas or new lines")
    if count < SAMPLES:
        raise ValueError(f"{source}:{last_line_with_number}: the numbers end after {count}; expected {SAMPLES}")
    return samples


def read_scan_rows(stream, source: str, offset: int, line: int, count: int):
    """Yields the next count rows from the line at byte offset (the stream is there):
    (1200,) float32 samples, or the tool's message for a bad row. Fewer at the end of the file."""
    if count == 0:
        return
    for _, number, raw in lines(stream, offset, line):
        try:
            tokens = _tokens(raw, number)
            if not tokens:
                continue
            if len(tokens) != SAMPLES:
                raise BadLine(number, f"this row holds {len(tokens)} numbers; expected {SAMPLES}")
            yield _parse(tokens, number, _EXPECTED_IN_ROW)
        except BadLine as error:
            yield f"{source}:{error.line}: {error}"
        count -= 1
        if count == 0:
            return


def row_starts(stream, every: int):
    """(rows, marks): the number of rows in the file from the stream's position, and the
    (byte offset, line number) of the rows 0, every, 2·every, …"""
    rows = 0
    marks = []
    for offset, number, raw in lines(stream):
        if _is_row(raw):
            if rows % every == 0:
                marks.append((offset, number))
            rows += 1
    return rows, marks


def no_rows_message(source: str) -> str:
    return f"{source}: no rows; expected one scan of {SAMPLES} numbers per row"


def _is_row(raw: bytes) -> bool:
    content = raw.split(b"#", 1)[0].strip(_STRIPPED_BYTES)
    if not content:
        return False
    if content[0] < 0x80:
        return True
    return bool(content.decode("utf-8", "replace").strip(_STRIPPED))


def _tokens(raw: bytes, number: int) -> list:
    """The number tokens of one line without its comment. A comma with nothing but white space
    since the previous comma or the line start is an empty value (most likely a lost sample);
    a comma closing the line is a separator like a new line."""
    content = raw.split(b"#", 1)[0]
    if content.isascii() and not any(separator in content for separator in _UNIT_SEPARATORS):
        # Here str.split() splits where the tool does, and a comma is one more blank.
        compact = content.translate(None, _ASCII_BLANKS)
        if compact.startswith(b",") or b",," in compact:
            raise BadLine(number, _EMPTY_VALUE)
        return content.decode("ascii").replace(",", " ").split()
    fields = [field.strip(_STRIPPED) for field in content.decode("utf-8", "replace").split(",")]
    if not all(fields[:-1]):
        raise BadLine(number, _EMPTY_VALUE)
    tokens = []
    for field in filter(None, fields):
        tokens.extend(_BLANKS.split(field))  # undecodable bytes fail as "not a number"
    return tokens


def _parse(tokens: list, number: int, expected: str) -> np.ndarray:
    """The tokens as float32; BadLine for the first that is not a plain decimal or is beyond the float range."""
    values = _plain_values(tokens)
    bad = len(tokens)
    if values is None:
        bad = next(index for index, token in enumerate(tokens) if not _NUMBER.fullmatch(token))
        values = decimals_to_float32(tokens[:bad])
    infinite = np.flatnonzero(np.isinf(values))
    if infinite.size:
        raise BadLine(number, f"{_quote(tokens[infinite[0]])} is beyond the range of a sample (about 3.4e38)")
    if bad < len(tokens):
        raise BadLine(number, f"{_quote(tokens[bad])} is not a number; {expected}")
    return values


def _plain_values(tokens: list):
    """The values when every token is a plain decimal, else None; without a match per token.

    For ASCII without '_', float() takes the plain decimals and only "nan", "inf" and
    "infinity" besides, whose values are not finite.
    """
    joined = " ".join(tokens)
    if not joined.isascii() or "_" in joined:
        return None
    try:
        values = decimals_to_float32(tokens)
    except ValueError:
        return None
    if not all(_NUMBER.fullmatch(tokens[index]) for index in np.flatnonzero(~np.isfinite(values))):
        return None
    return values


def _quote(token: str) -> str:
    shown = token[:_QUOTED_LENGTH] + "..." if len(token) > _QUOTED_LENGTH else token
    return "'" + "".join("?" if _is_control(c) else c for c in shown) + "'"


def _is_control(character: str) -> bool:
    code = ord(character)
    return code < 0x20 or 0x7F <= code <= 0x9F

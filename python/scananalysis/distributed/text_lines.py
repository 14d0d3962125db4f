"""Lines of a text file as the command-line tool's reader sees them, with their byte offsets.

A line ends at \\n, \\r or \\r\\n; a last line without an end counts, nothing after
the last end does not. Offsets let a task start reading in the middle of a file.
"""
import re

_LINE_END = re.compile(rb"\r\n|\r|\n")
_CHUNK_BYTES = 1 << 20


def lines(stream, offset=0, number=1):
    """Yields (byte offset, line number, bytes without the line end) from the stream's position.

    offset and number are those of the line that starts at that position.
    """
    pieces = []  # the line begun in earlier chunks
    line_start = offset
    buffer_start = offset
    carry = b""
    while True:
        chunk = stream.read(_CHUNK_BYTES)
        buffer = carry + chunk
        carry = b""
        if chunk and buffer.endswith(b"\r"):
            carry, buffer = b"\r", buffer[:-1]  # perhaps the first half of \r\n
        at = 0
        for end in _LINE_END.finditer(buffer):
            pieces.append(buffer[at : end.start()])
            yield line_start, number, b"".join(pieces)
            pieces = []
            number += 1
            at = end.end()
            line_start = buffer_start + at
        if at < len(buffer):
            pieces.append(buffer[at:])
        buffer_start += len(buffer)
        if not chunk:
            if pieces:
                yield line_start, number, b"".join(pieces)
            return

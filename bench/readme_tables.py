"""Puts a benchmark's latest table into bench/README.md, between its marker comments
<!-- NAME:begin --> and <!-- NAME:end -->."""
from pathlib import Path

README = Path(__file__).resolve().parent / "README.md"


def write_table(name: str, table: str) -> None:
    begin, end = f"<!-- {name}:begin -->", f"<!-- {name}:end -->"
    text = README.read_text()
    if begin not in text or end not in text:
        raise SystemExit(f"bench/README.md lacks the markers {begin} and {end}")
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    README.write_text(head + begin + "\n" + table.strip("\n") + "\n" + end + tail)

"""The command line the Python benchmark scripts share: --rounds N, --out FILE (the table as
Markdown), --readme (the table into bench/README.md too) and, for a script that writes its inputs,
--folder DIR; each script adds its own options. publish writes the table where they ask."""
import argparse
from typing import Any, Optional

from readme_tables import write_table

SCANS = ("--scans", {"type": int, "default": 1_000_000})
ROWS_PER_TASK = ("--rows-per-task", {"type": int, "default": 8192})


def parse(doc: str, *options: "tuple[str, dict[str, Any]]", rounds: int = 3,
          folder: Optional[str] = None) -> argparse.Namespace:
    """The parsed command line; `doc`'s first line describes the script, each option is (flag,
    add_argument's keywords), and `folder`, when given, says what --folder DIR receives."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    if folder is not None:
        parser.add_argument("--folder", required=True, help=folder)
    for flag, keywords in options:
        parser.add_argument(flag, **keywords)
    parser.add_argument("--rounds", type=int, default=rounds)
    parser.add_argument("--out")
    parser.add_argument("--readme", action="store_true", help="also put the table into bench/README.md")
    return parser.parse_args()


def publish(options: argparse.Namespace, table: str, readme_name: str) -> None:
    """Prints `table` and writes it where --out and --readme ask (the README's NAME markers)."""
    print(table)
    if options.out:
        with open(options.out, "w") as out:
            out.write(table)
    if options.readme:
        write_table(readme_name, table)

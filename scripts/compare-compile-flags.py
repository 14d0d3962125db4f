#!/usr/bin/python3
"""Fails unless two builds compiled every object of one target with the same options.

    scripts/compare-compile-flags.py TARGET BUILD_A BUILD_B

Each build folder holds compile_commands.json (CMAKE_EXPORT_COMPILE_COMMANDS). An object is named
by its path inside TARGET.dir; its options are the compiler's arguments without the compiler, the
source and the output.
"""
import json
import shlex
import sys
from pathlib import Path


def options_by_object(build: Path, target: str) -> dict:
    marker = f"/CMakeFiles/{target}.dir/"
    objects = {}
    for entry in json.loads((build / "compile_commands.json").read_text()):
        arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        options, output = [], ""
        rest = iter(arguments[1:])
        for argument in rest:
            if argument == "-o":
                output = "/" + next(rest, "")
            elif argument == "-c":
                next(rest, None)
            else:
                options.append(argument)
        if marker in output:
            objects[output.split(marker, 1)[1]] = options
    if not objects:
        sys.exit(f"no objects of {target} in {build / 'compile_commands.json'}")
    return objects


def main() -> None:
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    target, first, second = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    a, b = options_by_object(first, target), options_by_object(second, target)
    differences = []
    for name in sorted(a.keys() | b.keys()):
        if a.get(name) != b.get(name):
            differences.append(f"{name}:\n  {first}: {a.get(name)}\n  {second}: {b.get(name)}")
    if differences:
        sys.exit(f"{target} was compiled with other options in {second} than in {first}:\n" + "\n".join(differences))
    print(f"{target}: the same options for its {len(a)} objects in {first} and {second}")


if __name__ == "__main__":
    main()

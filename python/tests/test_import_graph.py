"""The package's modules import in one direction: no module imports one that imports it back,
directly or through others. Imports inside functions count, as they run too."""
import ast
import importlib.machinery
import pathlib

import scananalysis

PACKAGE = pathlib.Path(scananalysis.__file__).parent


def module_name(path: pathlib.Path, suffix: str = ".py") -> str:
    parts = ("scananalysis",) + path.relative_to(PACKAGE).parts
    parts = parts[:-1] + (parts[-1][: -len(suffix)],)
    return ".".join(parts[:-1] if parts[-1] == "__init__" else parts)


def extension_modules() -> "set[str]":
    """The compiled modules (the extension): imported, but importing nothing of the package."""
    return {module_name(path, suffix) for suffix in importlib.machinery.EXTENSION_SUFFIXES
            for path in PACKAGE.rglob(f"*{suffix}")}


def imported(node: ast.AST, importer: str, is_package: bool, modules: "set[str]") -> "list[str]":
    """The package's modules that one import statement names. The parent packages that importing
    a submodule runs first are left out: every submodule has those arrows, and they close no circle
    the package writes."""
    if isinstance(node, ast.Import):
        return [alias.name for alias in node.names if alias.name in modules]
    if not isinstance(node, ast.ImportFrom):
        return []
    if node.level:
        base = importer.split(".")
        base = base[: len(base) - node.level + (1 if is_package else 0)]
        source = ".".join(base + ([node.module] if node.module else []))
    else:
        source = node.module or ""
    named = [f"{source}.{alias.name}" for alias in node.names if f"{source}.{alias.name}" in modules]
    if named:  # from . import analysis, dask_arrays
        return named
    return [source] if source in modules else []


def import_graph() -> "dict[str, set[str]]":
    paths = {module_name(path): path for path in PACKAGE.rglob("*.py")}
    graph: "dict[str, set[str]]" = {name: set() for name in extension_modules()}
    modules = set(paths) | set(graph)
    for name, path in paths.items():
        tree = ast.parse(path.read_text(encoding="utf-8"), filename=str(path))
        is_package = path.name == "__init__.py"
        graph[name] = {target for node in ast.walk(tree)
                       for target in imported(node, name, is_package, modules) if target != name}
    return graph


def circles(graph: "dict[str, set[str]]") -> "list[list[str]]":
    """Each import circle as the path that closes it, found by a depth-first walk."""
    found, done = [], set()

    def walk(module: str, path: "list[str]") -> None:
        for target in sorted(graph[module]):
            if target in path:
                found.append(path[path.index(target):] + [target])
            elif target not in done:
                walk(target, path + [target])
        done.add(module)

    for module in sorted(graph):
        if module not in done:
            walk(module, [module])
    return found


def test_the_graph_sees_the_front_functions_above_their_back_ends():
    graph = import_graph()
    assert {"scananalysis.dask_arrays", "scananalysis.xarray_support"} <= graph["scananalysis._dispatch"]
    assert {"scananalysis.analysis", "scananalysis.advice"} <= graph["scananalysis.dask_arrays"]
    assert "scananalysis.distributed.batch" in graph["scananalysis.distributed"]
    assert graph["scananalysis._scans"] == {"scananalysis._core"}


def test_no_module_imports_one_that_imports_it_back():
    assert circles(import_graph()) == []

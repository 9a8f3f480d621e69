"""The package's modules import one another one way: no module reaches
itself through the others, whether the import stands at the top of a file
or inside a function, and each private module imports on its own."""
import ast
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SOURCE = ROOT / "python" / "rfsym"


def imports_of(package: pathlib.Path, name: str = "rfsym",
               compiled: tuple[str, ...] = ("_native",)) -> dict[str, set[str]]:
    """{module: the package's modules it imports}, read from the sources of
    a flat package: every import statement, wherever it stands.  The
    compiled modules import nothing of the package and are left out."""
    modules = ({p.stem for p in package.glob("*.py")} - {"__init__"}) | set(compiled)

    def target(base: str | None, names: list[str]) -> set[str]:
        # "from . import x" names a module when x is one; anything else is
        # taken from the package itself, that is from its __init__.
        if base:
            return {f"{name}.{base}"}
        return {f"{name}.{n}" if n in modules else name for n in names}

    graph = {}
    for path in sorted(package.glob("*.py")):
        module = name if path.stem == "__init__" else f"{name}.{path.stem}"
        found = set()
        for node in ast.walk(ast.parse(path.read_text(), str(path))):
            if isinstance(node, ast.ImportFrom):
                names = [a.name for a in node.names]
                if node.level == 1:
                    found |= target(node.module, names)
                elif node.level == 0 and node.module and (
                        node.module == name or node.module.startswith(name + ".")):
                    base = node.module[len(name) + 1:] or None
                    found |= target(base, names)
            elif isinstance(node, ast.Import):
                for a in node.names:
                    if a.name == name or a.name.startswith(name + "."):
                        found.add(a.name)
        found.discard(module)
        graph[module] = found - {f"{name}.{c}" for c in compiled}
    return graph


def cycle_in(graph: dict[str, set[str]]) -> list[str] | None:
    """A cycle of the graph as [a, b, ..., a], or None."""
    state = {}  # module -> "open" while its imports are followed, "done" after
    path = []

    def visit(m):
        state[m] = "open"
        path.append(m)
        for n in sorted(graph.get(m, ())):
            if state.get(n) == "open":
                return path[path.index(n):] + [n]
            if n not in state:
                found = visit(n)
                if found:
                    return found
        path.pop()
        state[m] = "done"
        return None

    for m in sorted(graph):
        if m not in state:
            found = visit(m)
            if found:
                return found
    return None


def reach(graph: dict[str, set[str]], start: str) -> set[str]:
    seen, todo = set(), [start]
    while todo:
        for n in graph.get(todo.pop(), ()):
            if n not in seen:
                seen.add(n)
                todo.append(n)
    return seen


@pytest.mark.parametrize("files, cycle", [
    ({"a.py": "from . import b\n", "b.py": "import os\n"}, None),
    # The package's __init__ imports everything; a module that imports from
    # the package closes a cycle through it.
    ({"__init__.py": "from .a import f\n", "a.py": "def f():\n    from rfsym import g\n"},
     ["rfsym", "rfsym.a", "rfsym"]),
    ({"a.py": "from .b import x\n", "b.py": "def f():\n    from .a import y\n"},
     ["rfsym.a", "rfsym.b", "rfsym.a"]),
    ({"a.py": "from . import b\n", "b.py": "from . import c\n", "c.py": "import rfsym.a\n"},
     ["rfsym.a", "rfsym.b", "rfsym.c", "rfsym.a"]),
    ({"a.py": "from rfsym.b import x\n", "b.py": "class C:\n    def m(self):\n"
                                                 "        from . import a\n"},
     ["rfsym.a", "rfsym.b", "rfsym.a"]),
], ids=["one way", "back through the package", "inside a function", "through a third",
        "absolute, inside a method"])
def test_the_cycle_finder_sees_every_form_of_import(tmp_path, files, cycle):
    for file, text in files.items():
        (tmp_path / file).write_text(text)
    assert cycle_in(imports_of(tmp_path)) == cycle


def test_no_module_of_the_package_imports_itself_through_others():
    graph = imports_of(SOURCE)
    assert {"rfsym._engine", "rfsym._runs", "rfsym._set_runs"} <= set(graph)
    cycle = cycle_in(graph)
    assert cycle is None, "modules import each other: " + " -> ".join(cycle)


def test_the_runs_and_the_engine_do_not_reach_each_other():
    graph = imports_of(SOURCE)
    assert "rfsym._runs" not in reach(graph, "rfsym._engine")
    assert "rfsym._engine" not in reach(graph, "rfsym._runs")


@pytest.mark.parametrize("module", sorted(
    p.stem for p in SOURCE.glob("_*.py") if p.stem not in ("__init__", "__main__")))
def test_each_private_module_imports_alone(module):
    # A fresh interpreter, so that no module was imported before it.
    done = subprocess.run([sys.executable, "-c", f"import rfsym.{module}"],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr


def test_a_set_has_its_runs_whichever_module_is_imported_first():
    code = ("import rfsym._engine as e\n"
            "s = e.Engine().new()\n"
            "s.define('a', '2*FREQ()')\n"
            "values, names = s.sweep([1.0, 3.0], ['a'])\n"
            "assert values[:, 0].tolist() == [2.0, 6.0], values\n"
            "import rfsym\n"
            "r = s.monte_carlo(4, {'a': rfsym.uniform(1, 2)}, ['a'], seed=1)\n"
            "assert r.n == 4 and ((r['a'] >= 1) & (r['a'] <= 2)).all(), r['a']\n"
            "assert e.Set.sweep.__qualname__ == 'Set.sweep'\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr

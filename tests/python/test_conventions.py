"""What users expect of the package beyond its calls: docstrings whose
examples run, stubs that say what the code takes, tables in notebooks, a
plot of a sweep, python -m rfsym."""
import ast
import doctest
import importlib
import inspect
import math
import os
import pathlib
import pkgutil
import pydoc
import re
import subprocess
import sys
import warnings

import numpy as np
import pytest

import rfsym

ROOT = pathlib.Path(__file__).resolve().parents[2]
PACKAGE = pathlib.Path(rfsym.__file__).parent


def package_modules():
    return [rfsym] + [importlib.import_module(f"rfsym.{m.name}")
                      for m in pkgutil.iter_modules(rfsym.__path__)
                      if m.name not in ("__main__", "_native")]


# ---- docstrings -------------------------------------------------------------

def test_the_examples_in_the_docstrings_run_as_shown(monkeypatch):
    pytest.importorskip("matplotlib")
    import matplotlib
    matplotlib.use("Agg")
    monkeypatch.chdir(ROOT)  # examples read examples/patch/
    finder = doctest.DocTestFinder()
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    seen = set()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for module in package_modules():
            for test in finder.find(module):
                if test.examples and test.name not in seen:
                    seen.add(test.name)
                    runner.run(test)
    # The functions whose pages users open first carry examples.
    for name in ("rfsym._engine.Set.sweep", "rfsym._engine.Set.monte_carlo",
                 "rfsym._engine.open", "rfsym._runs.SweepResult.plot"):
        assert name in seen, f"{name} has no example"
    assert runner.failures == 0, f"{runner.failures} of {runner.tries} examples differ"


def public_objects():
    """(qualified name, object) of every public module, class, function,
    method and property of the package."""
    found = [(m.__name__, m) for m in package_modules() if not m.__name__.startswith("rfsym._")]
    for name in rfsym.__all__:
        obj = getattr(rfsym, name)
        if not (inspect.isclass(obj) or callable(obj)):
            continue
        found.append((f"rfsym.{name}", obj))
        if inspect.isclass(obj):
            for attr, member in vars(obj).items():
                if attr.startswith("_") or not (inspect.isfunction(member) or
                                                isinstance(member, (property, classmethod))):
                    continue
                found.append((f"rfsym.{name}.{attr}", member))
    for name, obj in vars(rfsym.dask).items():
        if inspect.isfunction(obj) and obj.__module__ == "rfsym.dask" and not name.startswith("_"):
            found.append((f"rfsym.dask.{name}", obj))
    return found


def test_every_public_name_has_a_docstring():
    missing = [name for name, obj in public_objects()
               if not (inspect.getdoc(obj.__func__ if isinstance(obj, classmethod) else obj)
                       or "").strip()]
    assert not missing, "no docstring: " + ", ".join(missing)


def documented_parameters(doc: str) -> set[str]:
    """The names a NumPy-style Parameters section lists ("a, b : int" names
    two)."""
    section = re.search(r"Parameters\n\s*-+\n(.*?)(?:\n\s*\n\s*\w[\w ]*\n\s*-+\n|\Z)", doc, re.S)
    assert section, "no Parameters section"
    names = set()
    for line in section.group(1).splitlines():
        if line.strip() and len(line) - len(line.lstrip()) == len(section.group(1)) - len(
                section.group(1).lstrip()):
            head = line.split(" : ")[0]
            names.update(n.strip() for n in head.split(","))
    return names


@pytest.mark.parametrize("name", [
    "Set.sweep", "Set.monte_carlo", "Set.check", "Engine.open", "open", "Engine.new", "evaluate",
    "normal", "uniform", "SweepResult.plot", "Set.optimize", "Set.yield_analysis", "Set.corners",
    "Set.sensitivities", "SensitivityResult.plot", "truncated_normal", "lognormal", "triangular",
    "choice", "tolerance",
])
def test_help_documents_every_parameter(name):
    function = rfsym
    for part in name.split("."):
        function = getattr(function, part)
    wanted = set()
    for p in list(inspect.signature(function).parameters.values()):
        if p.name == "self":
            continue
        wanted.add(("**" if p.kind is p.VAR_KEYWORD else "") + p.name)
    doc = inspect.getdoc(function)
    assert documented_parameters(doc) == wanted
    page = pydoc.render_doc(function, renderer=pydoc.plaintext)
    for section in ("Parameters", "Returns"):
        assert section in page


# ---- stubs ------------------------------------------------------------------

def stub_functions(stub: pathlib.Path):
    """{qualified name: ast.FunctionDef} of the stub's functions and
    methods (not properties), and {class: [field names]} of its
    NamedTuples."""
    tree = ast.parse(stub.read_text())
    functions, fields = {}, {}

    def is_property(f):
        return any((isinstance(d, ast.Name) and d.id == "property") or isinstance(d, ast.Attribute)
                   for d in f.decorator_list)

    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            functions[node.name] = node
        elif isinstance(node, ast.ClassDef):
            if any(isinstance(b, ast.Name) and b.id == "NamedTuple" for b in node.bases):
                fields[node.name] = [n.target.id for n in node.body if isinstance(n, ast.AnnAssign)]
            for item in node.body:
                if isinstance(item, ast.FunctionDef) and not is_property(item):
                    functions[f"{node.name}.{item.name}"] = item
    return functions, fields


def stub_parameters(f: ast.FunctionDef):
    """[(name, kind, has default)] of a stub function, as inspect names
    them."""
    a = f.args
    out = []
    positional = a.posonlyargs + a.args
    defaults = [None] * (len(positional) - len(a.defaults)) + list(a.defaults)
    for i, (arg, default) in enumerate(zip(positional, defaults)):
        kind = "POSITIONAL_ONLY" if i < len(a.posonlyargs) else "POSITIONAL_OR_KEYWORD"
        out.append((arg.arg, kind, default is not None))
    if a.vararg:
        out.append((a.vararg.arg, "VAR_POSITIONAL", False))
    for arg, default in zip(a.kwonlyargs, a.kw_defaults):
        out.append((arg.arg, "KEYWORD_ONLY", default is not None))
    if a.kwarg:
        out.append((a.kwarg.arg, "VAR_KEYWORD", False))
    return out


def runtime_parameters(obj):
    # inspect reads a native function's __text_signature__ where it has one.
    return [(p.name, p.kind.name, p.default is not p.empty)
            for p in inspect.signature(obj).parameters.values()]


@pytest.mark.parametrize("stub,module", [("__init__.pyi", "rfsym"), ("dask.pyi", "rfsym.dask")])
def test_the_stubs_match_the_code(stub, module):
    runtime = importlib.import_module(module)
    functions, fields = stub_functions(PACKAGE / stub)
    assert functions
    differ = []
    for qualified, node in functions.items():
        *owner_name, name = qualified.split(".")
        owner = getattr(runtime, owner_name[0]) if owner_name else runtime
        obj = getattr(owner, name, None)
        if obj is None:
            differ.append(f"{qualified}: in the stub, not in {module}")
            continue
        stub_args = stub_parameters(node)
        if owner_name and isinstance(inspect.getattr_static(owner, name), classmethod):
            stub_args = stub_args[1:]  # cls is bound at run time
        try:
            have = runtime_parameters(obj)
        except (TypeError, ValueError):
            continue  # no signature to compare (a slot wrapper of object's)
        if stub_args != have:
            differ.append(f"{qualified}: stub {stub_args} != code {have}")
    for name, names in fields.items():
        if list(getattr(runtime, name)._fields) != names:
            differ.append(f"{name}: stub fields {names} != {list(getattr(runtime, name)._fields)}")
    assert not differ, "\n".join(differ)


def test_the_stubs_name_every_public_function():
    functions, fields = stub_functions(PACKAGE / "__init__.pyi")
    stubbed = set(functions) | set(fields) | {
        n.name for n in ast.parse((PACKAGE / "__init__.pyi").read_text()).body
        if isinstance(n, ast.ClassDef)} | {"MAX_THREADS"}
    missing = [n for n in rfsym.__all__ if n not in stubbed]
    for name in rfsym.__all__:
        cls = getattr(rfsym, name)
        if inspect.isclass(cls):
            missing += [f"{name}.{a}" for a, m in vars(cls).items()
                        if inspect.isfunction(m) and not a.startswith("_")
                        and f"{name}.{a}" not in functions]
    assert not missing, "not in the stubs: " + ", ".join(missing)


# ---- notebooks --------------------------------------------------------------

def test_a_set_shows_as_a_table_with_its_texts_escaped_and_no_value_as_none():
    s = rfsym.new()
    s.frequency = 3.0
    s.define("a", "2 ; <b>bold</b> & more")
    s.define("b", "ASIN(a/FREQ())")
    with pytest.raises(rfsym.EvaluationError):
        s.frequency = 1.0  # b fails there, and so has no value
    page = s._repr_html_()
    assert "<table>" in page and "<th>expression</th>" in page
    assert "&lt;b&gt;bold&lt;/b&gt; &amp; more" in page and "<b>bold" not in page
    assert "<td>b</td><td><span title=\"NaN\">not computed</span></td>" in page
    assert "nan" not in page.lower().replace('title="nan"', "")
    s.close()
    assert "closed" in s._repr_html_()


def test_a_sweep_shows_a_row_per_point_and_the_ends_of_a_long_one(patch):
    short = patch.sweep([2.0, 2.45], ["L", "erf"])
    page = short._repr_html_()
    assert page.count("<tr>") == 3  # the header and two points
    assert f"<td>2.45</td><td>{patch['L']:.6g}</td><td>{patch['erf']:.6g}</td>" in page
    long = patch.sweep(np.linspace(2, 3, 1000), ["L"])
    page = long._repr_html_()
    assert "980 rows not shown" in page
    assert page.count("<tr>") == 1 + 10 + 1 + 10  # the header, both ends, the gap
    assert "<td>2</td>" in page and "<td>3</td>" in page  # the first and last points


def test_a_failed_point_of_a_sweep_shows_as_not_computed():
    s = rfsym.new()
    s.frequency = 2.0
    s.define("y", "ASIN(2/FREQ())/ASIN(1)")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        r = s.sweep([2.0, 1.0], ["y"])
    assert r.failures == 1
    rows = r._repr_html_().split("<tr>")[2:]
    assert "<td>2</td><td>1</td>" in rows[0]
    assert "<td>1</td><td><span title=\"NaN\">not computed</span></td>" in rows[1]


def test_a_monte_carlo_result_shows_the_spread_of_inputs_and_outputs(patch):
    r = patch.monte_carlo(500, {"er": rfsym.normal(4.4, 0.1)}, ["L", "W"], seed=3)
    page = r._repr_html_()
    for kind, name, x in [("input", "er", r.inputs["er"]), ("output", "L", r["L"]),
                          ("output", "W", r["W"])]:
        cells = [f"{v:.6g}" for v in (x.mean(), x.std(), x.min(), x.max())]
        assert f"<td>{kind}</td><td>{name}</td><td>" + "</td><td>".join(cells) + "</td>" in page
    assert "500 draws (seed 3), 0 failed" in page


def test_a_sweep_plots_its_symbols_against_frequency(patch):
    plt = pytest.importorskip("matplotlib.pyplot")
    r = patch.sweep(np.linspace(2, 3, 11), ["erf", "eff", "theta"])
    ax = r.plot(["erf", "eff"])
    lines = ax.get_lines()
    assert [line.get_label() for line in lines] == ["erf", "eff"]
    np.testing.assert_array_equal(lines[1].get_xdata(), r.freqs)
    np.testing.assert_array_equal(lines[1].get_ydata(), r.column("eff"))
    fig, given = plt.subplots()
    assert r.plot("theta", ax=given, color="red") is given
    assert [line.get_label() for line in given.get_lines()] == ["theta"]
    assert len(r.plot().get_lines()) == 3
    with pytest.raises(ValueError):
        r.plot(["nope"])
    plt.close("all")


# ---- python -m rfsym --------------------------------------------------------

def run_module(args, env):
    return subprocess.run([sys.executable, "-m", "rfsym", *args], capture_output=True,
                          text=True, env=env, timeout=60)


@pytest.fixture
def module_env():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([str(PACKAGE.parent)] + (
        [env["PYTHONPATH"]] if env.get("PYTHONPATH") else []))
    return env


def test_python_m_rfsym_runs_the_tool_with_its_arguments_and_status(tmp_path, module_env):
    tool = tmp_path / "tool"
    tool.write_text("#!/bin/sh\nprintf '%s|' \"$@\"\nexit 3\n")
    tool.chmod(0o755)
    module_env["RFSYM_TOOL"] = str(tool)
    done = run_module(["check", "a file.sym", "--format", "json"], module_env)
    assert (done.returncode, done.stdout) == (3, "check|a file.sym|--format|json|")
    where = run_module(["--where"], module_env)
    assert (where.returncode, where.stdout.strip()) == (0, str(tool))


@pytest.mark.parametrize("tool,says", [
    ("/nonexistent/rfsym", "RFSYM_TOOL names '/nonexistent/rfsym'"),
    (None, "not on PATH"),
])
def test_python_m_rfsym_without_a_tool_says_where_to_get_it(tool, says, tmp_path, module_env):
    module_env.pop("RFSYM_TOOL", None)
    if tool:
        module_env["RFSYM_TOOL"] = tool
    module_env["PATH"] = str(tmp_path)  # no rfsym there
    done = run_module(["check", "x.sym"], module_env)
    assert done.returncode == 2 and done.stdout == ""
    assert says in done.stderr and done.stderr.startswith("python -m rfsym:")


def test_python_m_rfsym_runs_the_real_tool():
    tool = os.environ.get("RFSYM_TOOL")
    if not tool:
        pytest.skip("RFSYM_TOOL is not set: the build has no tool")
    env = dict(os.environ, PYTHONPATH=str(PACKAGE.parent))
    direct = subprocess.run([tool, "--version"], capture_output=True, text=True, timeout=60)
    through = run_module(["--version"], env)
    assert (through.returncode, through.stdout) == (direct.returncode, direct.stdout)
    assert rfsym.__version__ in through.stdout

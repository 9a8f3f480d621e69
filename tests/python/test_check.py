"""Set.check(): the tool's check on the set as it is in memory, as records."""
import json
import os
import shutil
import subprocess

import pytest

import rfsym


TOOL = os.environ.get("RFSYM_TOOL") or shutil.which("rfsym")
needs_tool = pytest.mark.skipif(not TOOL, reason="no rfsym tool: RFSYM_TOOL is not set and none is on PATH")


def write(directory, name, text):
    path = directory / name
    path.write_text(text)
    return path


def tool_findings(path, *args):
    """What rfsym check --format json says of a file, run directly."""
    run = subprocess.run([TOOL, "check", "--format", "json", *args, str(path)],
                         capture_output=True, check=False)
    assert run.returncode in (0, 1), run.stderr
    return json.loads(run.stdout)


@needs_tool
def test_findings_are_the_tools_with_the_symbol_of_each_line(tmp_path):
    path = write(tmp_path, "m.sym", "a=2\nang=ATAN2(a)\nbig=MAX(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18)\n"
                                    "r=SQRT(4,4)\nbeta=SQRT(a-20)\ntotal=ang+big+r+beta\n")
    with pytest.warns(rfsym.ReadWarning, match="'beta': the value is not a finite number"), \
            rfsym.Engine().open(path) as s:
        s.save()  # the text as the set writes it, so that the lines are the same
        found = s.check()
    direct = tool_findings(path)
    assert [(f.line, f.column, f.severity, f.kind, f.message) for f in found] == \
        [(d["line"], d["column"], d["severity"], d["kind"], d["message"]) for d in direct]
    by_kind = {(f.kind, f.symbol): f for f in found}
    assert by_kind[("arguments", "ang")].severity == "warning"
    assert "'ATAN2(a)' has 1 argument, and ATAN2 takes 2" in by_kind[("arguments", "ang")].message
    assert "18 arguments" in by_kind[("arguments", "big")].message
    assert "decimal comma" in by_kind[("arguments", "r")].message
    nan = by_kind[("not-finite", "beta")]
    assert (nan.severity, nan.file) == ("warning", str(path))
    assert "'beta' is NaN at FREQ 0" in nan.message
    assert all(f.file == str(path) for f in found)


@needs_tool
def test_unsaved_changes_and_the_tables_of_the_file(tmp_path):
    write(tmp_path, "cav.fr0", "8 1\n12 2\n")
    path = write(tmp_path, "cav.sym", "er=FREQTAB(0,1)\nk=er*2\n")
    with rfsym.Engine().open(path, frequency=10) as s:
        assert [f for f in s.check() if f.severity != "info"] == []
        s.define("q", "1/(FREQ()-9)")  # not saved
        found = s.check(frequency=9)
        failing = [f for f in found if f.kind == "recalculation"]
        assert [(f.symbol, f.severity) for f in failing] == [("q", "error")]
        assert "'q' does not recalculate at FREQ 9" in failing[0].message
        held = [f for f in s.check(start=4, stop=12, points=3) if f.kind == "table-range"]
        assert [(f.symbol, f.line) for f in held] == [("er", 2)]
        # The message names the set's own table, never the private copy.
        assert f"'{tmp_path / 'cav.fr0'}' outside its rows (8 to 12) at FREQ 4" in held[0].message
    assert sorted(p.name for p in tmp_path.iterdir()) == ["cav.fr0", "cav.sym"]


@needs_tool
def test_a_set_without_a_file(tmp_path):
    with rfsym.Engine().new() as s:
        s.define("x", "SQRT(-1)")
        found = s.check()
    assert [(f.kind, f.symbol, f.file) for f in found if f.severity != "info"] == [("not-finite", "x", None)]


@pytest.mark.parametrize("options, error", [
    ({"frequency": 1, "start": 1, "stop": 2}, ValueError),
    ({"start": 1}, ValueError),
    ({"points": 3}, ValueError),
    ({"start": 1, "stop": 2, "points": 0}, ValueError),
    ({"frequency": float("nan")}, ValueError),
])
def test_options_are_checked_before_the_tool_runs(options, error):
    with rfsym.Engine().new() as s:
        with pytest.raises(error):
            s.check(**options)


def test_without_the_tool_the_error_says_what_to_install(monkeypatch, tmp_path):
    with rfsym.Engine().new() as s:
        monkeypatch.delenv("RFSYM_TOOL", raising=False)
        monkeypatch.setenv("PATH", str(tmp_path))
        with pytest.raises(FileNotFoundError, match="install it"):
            s.check()
        monkeypatch.setenv("RFSYM_TOOL", str(tmp_path / "nowhere"))
        with pytest.raises(FileNotFoundError, match="RFSYM_TOOL names"):
            s.check()

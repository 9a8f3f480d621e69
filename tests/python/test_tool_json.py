"""Every command of the tool with --format json writes one JSON document that
a strict parser reads: named fields, numbers as numbers, and null with a
reason where a value is no number."""
import json
import math
import os
import shutil
import subprocess

import pytest


TOOL = os.environ.get("RFSYM_TOOL") or shutil.which("rfsym")
needs_tool = pytest.mark.skipif(not TOOL, reason="no rfsym tool: RFSYM_TOOL is not set and none is on PATH")

# A set with a value, a comment, a value that is no number and a line that
# does not become a symbol.
SET = "w = 2\nh = w*3 ; height\nz = SQRT(0-1)\ntotal = h + z\nbad = (\n"


def strict_loads(text):
    """json.loads without the NaN and Infinity that Python's reader allows."""
    def refuse(word):
        raise ValueError("not JSON: " + word)
    return json.loads(text, parse_constant=refuse)


def run(args, stdin=""):
    done = subprocess.run([TOOL, *args], input=stdin.encode(), capture_output=True, check=False)
    assert done.returncode in (0, 1), done.stderr
    return strict_loads(done.stdout.decode())


def symbol(document, name):
    return next(s for s in document["symbols"] if s["name"] == name)


def values_of(symbols):
    return {s["name"]: (s["value"], s.get("reason")) for s in symbols}


def check_eval(d):
    assert d == {"expression": "w*2+1", "frequency": 3, "value": 5}


def check_eval_nan(d):
    assert d["value"] is None and d["reason"] == "NaN"


def check_show(d):
    assert d["frequency"] is None and d["unit_codes"] == [-1] * 5
    assert values_of(d["symbols"]) == {"w": (2, None), "h": (6, None), "z": (None, "NaN"),
                                       "total": (None, "NaN")}
    h = symbol(d, "h")
    assert (h["position"], h["expression"], h["comment"]) == (1, "w*3", "height")
    [dropped] = d["dropped"]
    assert dropped["line"] == 5 and dropped["text"] == "bad = (" and "parenthesis" in dropped["reason"]


def check_deps(d):
    assert d == {"symbol": "w", "direct": ["h"], "transitive": ["h", "total"]}


def check_waveguide(d):
    assert d["frequency"] == 10 and d["unit"] == "GHz" and d["size_unit"] == "mm"
    rect, circ = d["rectangular"], d["circular"]
    assert math.isclose(rect["a"], 22.86) and math.isclose(rect["b"], 10.16)
    assert rect["band"]["low"] <= 10 <= rect["band"]["high"]
    assert circ["r"] > 0 and circ["band"]["low"] <= 10 <= circ["band"]["high"]


def check_sweep(d):
    assert [p["FREQ"] for p in d] == [1, 2, 3]
    for p in d:
        assert (p["w"], p["h"], p["z"]) == (2, 6, None)
        assert p["null-reasons"] == {"z": "NaN", "total": "NaN"}


def check_check(d):
    assert d, "the file has a line that does not define"
    for f in d:
        assert {"file", "line", "column", "severity", "kind", "message"} <= f.keys()
        assert isinstance(f["line"], int) and isinstance(f["column"], int)


def check_repl_list(d):
    assert d["frequency"] is None
    assert values_of(d["symbols"])["z"] == (None, "NaN")
    assert symbol(d, "h")["value"] == 6


def check_sens(d):
    assert d["frequency"] is None and [i["name"] for i in d["inputs"]] == ["w"]
    pairs = {(p["output"], p["input"]): p for p in d["sensitivities"]}
    h = pairs["h", "w"]
    assert math.isclose(h["derivative"], 3) and math.isclose(h["normalized"], 1)
    total = pairs["total", "w"]
    assert total["derivative"] is None and total["normalized"] is None and total["reason"]


def check_corners(d):
    assert d["corners"] == 2 and d["vary"] == [{"name": "w", "low": 1, "high": 3}]
    worst = {(w["output"], w["case"]): w for w in d["worst"]}
    assert (worst["h", "min"]["value"], worst["h", "min"]["corner"]) == (3, {"w": 1})
    assert (worst["h", "max"]["value"], worst["h", "max"]["corner"]) == (9, {"w": 3})
    unknown = worst["total", "max"]
    assert unknown["value"] is None and unknown["corner"] is None and "not known" in unknown["reason"]


CASES = [
    ("eval", lambda f: ["eval", "-s", f, "-f", "3", "--format", "json", "w*2+1"], "", check_eval),
    ("eval-nan", lambda f: ["eval", "--format", "json", "SQRT(0-1)"], "", check_eval_nan),
    ("show", lambda f: ["show", "--format", "json", f], "", check_show),
    ("deps", lambda f: ["deps", "--format", "json", f, "w"], "", check_deps),
    ("waveguide", lambda f: ["waveguide", "--format", "json", "10"], "", check_waveguide),
    ("sweep", lambda f: ["sweep", "--format", "json", "--from", "1", "--to", "3", "--points", "3", f], "",
     check_sweep),
    ("check", lambda f: ["check", "--format", "json", f], "", check_check),
    ("repl-list", lambda f: ["repl", f], "list --format json\n", check_repl_list),
    ("sens", lambda f: ["sens", "-s", f, "--inputs", "w", "--outputs", "h,total", "--format", "json"], "",
     check_sens),
    ("corners", lambda f: ["corners", "-s", f, "--vary", "w=1:3", "--outputs", "h,total", "--format",
                           "json"], "", check_corners),
]


@needs_tool
@pytest.mark.parametrize("name,args,stdin,check", CASES, ids=[c[0] for c in CASES])
def test_every_command_writes_json_a_strict_parser_reads(tmp_path, name, args, stdin, check):
    path = tmp_path / "m.sym"
    path.write_text(SET)
    check(run(args(str(path)), stdin))


@needs_tool
def test_bytes_that_are_no_utf8_and_control_bytes_still_give_json(tmp_path):
    path = tmp_path / "n.sym"
    path.write_bytes(b'h = 2 ; caf\xe9 \x01 "q" \\\n')
    d = run(["show", "--format", "json", str(path)])
    assert symbol(d, "h")["comment"] == 'caf\u00e9 \x01 "q" \\'


@needs_tool
def test_values_a_failed_recalculation_did_not_compute_are_null_with_the_failure(tmp_path):
    path = tmp_path / "f.sym"
    path.write_text("a = 1\nk = LOG(0)\nb = a + 1\n")
    shown = run(["show", "--format", "json", str(path)])
    listed = run(["repl", str(path)], "list --format json\n")
    for d in (shown, listed):
        values = values_of(d["symbols"])
        assert values["a"] == (1, None)
        for name in ("k", "b"):
            value, reason = values[name]
            assert value is None and reason.startswith("not computed: ") and "'k'" in reason, d

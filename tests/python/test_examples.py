"""The examples of examples/python run as a user runs them and draw their
plots (the Agg backend, no display)."""
import pathlib
import re
import subprocess
import sys

import pytest

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"


def run(tmp_path, script, *args):
    out = tmp_path / (script.replace(".py", ".png"))
    done = subprocess.run([sys.executable, str(EXAMPLES / script), str(out), *args],
                          capture_output=True, text=True, timeout=300, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    png = out.read_bytes()
    assert png.startswith(b"\x89PNG") and len(png) > 10_000
    return done.stdout


def test_patch_sweep(tmp_path):
    out = run(tmp_path, "patch_sweep.py")
    assert "501 points, 0 failed" in out
    assert "theta = 180 degrees at 2.450 GHz" in out


def test_yield_analysis(tmp_path):
    out = run(tmp_path, "yield_analysis.py", "20000")
    assert "20000 boards, 0 failed" in out
    share = float(re.search(r"yield within 1 % of 2.45 GHz: ([0-9.]+)%", out).group(1))
    assert 85 < share < 99
    mean = float(re.search(r"f_res mean ([0-9.]+) GHz", out).group(1))
    assert mean == pytest.approx(2.45, abs=0.002)


def test_functions(tmp_path):
    done = subprocess.run([sys.executable, str(EXAMPLES / "functions.py")], capture_output=True,
                          text=True, timeout=300, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert "loss at 8 GHz: 0.4800 dB, power ratio 0.8017" in done.stdout
    assert "DB(1-ratio*2) raised ValueError: p must be > 0, not -1.0" in done.stdout
    assert "takes 1 argument, 2 given [code 36]" in done.stdout
    assert "after removal 1+DB(10) = 1: Syntax error: unknown function DB" in done.stdout

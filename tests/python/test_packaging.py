"""Building the package: what a missing build requirement says."""
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]

# setup.py as pip runs it without build isolation, in an interpreter where
# pybind11 cannot be imported.
WITHOUT_PYBIND11 = """
import sys
sys.modules["pybind11"] = None
sys.argv = ["setup.py", "--name"]
exec(compile(open("setup.py").read(), "setup.py", "exec"))
"""


def test_a_python_without_pybind11_is_told_what_to_install():
    child = subprocess.run([sys.executable, "-c", WITHOUT_PYBIND11], cwd=ROOT,
                           capture_output=True, text=True)
    assert child.returncode != 0
    assert "Traceback" not in child.stderr, child.stderr
    assert "needs pybind11" in child.stderr and "apt install python3-pybind11" in child.stderr

#!/usr/bin/env bash
# Builds and installs the package the way pip does it at the project's root
# (offline, no build isolation), into a private directory, and uses it.
#   pip_build.sh PYTHON SOURCE_DIR WORK_DIR
set -euo pipefail
python=$1 source=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
cp -r "$source"/{pyproject.toml,setup.py,include,src,python,docs,LICENSE} "$work"/
mkdir "$work/tree" && cd "$work/tree"
"$python" -m pip install --quiet --no-build-isolation --no-deps --no-index \
  --target "$work/site" "$work"
PYTHONPATH="$work/site" "$python" - <<'PY'
import os, rfsym
assert rfsym.__file__.startswith(os.environ["PYTHONPATH"]), rfsym.__file__
assert rfsym.evaluate("A_RECT(10)") == 22.86
with rfsym.new() as s:
    s.define("a", "2")
    values, names = s.sweep([1.0, 2.0], ["a"], threads=2)
    assert values.tolist() == [[2.0], [2.0]]
for stub in ("__init__.pyi", "dask.pyi", "py.typed"):
    assert os.path.exists(os.path.join(os.path.dirname(rfsym.__file__), stub)), stub
# The metadata pip show gives: the library's version, the license, and the
# version of this interpreter among the ones tested.
import sys
from importlib import metadata
meta = metadata.metadata("rfsym")
assert meta["Version"] == rfsym.__version__, (meta["Version"], rfsym.__version__)
assert meta["License"] == "MIT", meta["License"]
classifiers = meta.get_all("Classifier")
here = "Programming Language :: Python :: %d.%d" % sys.version_info[:2]
assert here in classifiers, (here, classifiers)
assert "License :: OSI Approved :: MIT License" in classifiers
assert meta["Summary"] and meta["Requires-Python"], meta
print("pip build ok:", rfsym.__file__)
PY
shown=$(PYTHONPATH="$work/site" "$python" -m pip show rfsym)
grep -Eqx "Version: [0-9]+\.[0-9]+\.[0-9]+" <<<"$shown" || { echo "pip show gives no version: $shown" >&2; exit 1; }

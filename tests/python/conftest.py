"""Shared fixtures of the Python tests: the patch antenna model and copies
of it in a private directory."""
import os
import pathlib
import shutil

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
PATCH = ROOT / "examples" / "patch"


@pytest.fixture
def patch_dir(tmp_path):
    """A private copy of examples/patch (set file and table)."""
    for f in PATCH.iterdir():
        shutil.copy(f, tmp_path / f.name)
    return tmp_path


@pytest.fixture
def patch(patch_dir):
    import rfsym
    with rfsym.Engine().open(patch_dir / "patch.sym", frequency=2.45) as s:
        yield s


@pytest.fixture
def in_dir(tmp_path):
    old = os.getcwd()
    os.chdir(tmp_path)
    yield tmp_path
    os.chdir(old)

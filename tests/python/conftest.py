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


@pytest.fixture
def opened_tables(monkeypatch):
    """The table files the package itself opens for reading, by name."""
    opened = []
    real_open = open

    def counting_open(file, mode="r", *args, **kwargs):
        if "r" in mode and ".fr" in os.path.basename(os.fspath(file)):
            opened.append(os.path.basename(os.fspath(file)))
        return real_open(file, mode, *args, **kwargs)

    from rfsym import _model
    monkeypatch.setattr(_model, "open", counting_open, raising=False)
    return opened

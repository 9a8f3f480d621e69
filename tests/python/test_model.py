"""Models as they travel: text and tables taken from a set, written once per
contents, never removed while in use."""
import os

import pytest

import rfsym
import rfsym.dask
from rfsym import _model


def test_a_model_carries_text_tables_and_state(patch, patch_dir):
    patch["h"] = 1.5
    m = patch.snapshot()
    assert m.text.startswith(">  -1  -1  -1  -1  -1\n")
    assert "h=1.5;substrate height, mm\n" in m.text
    # The tables stay where they are until an evaluation asks for one.
    assert m.tables == {} and m.table_source == str(patch_dir / "patch")
    assert m.count == 14 and m.names[:2] == ("f0", "c") and m.frequency == 2.45


def copies(s, directory):
    """Every copy of a set that the runs open, as (how, the path it opens)."""
    yield "snapshot().write", s.snapshot().write(directory, "w")
    with s.snapshot().written() as path:
        yield "written()", path
    with rfsym.Model.from_set(s).written() as path:
        yield "Model.from_set", path
    with rfsym.dask.as_model(s).written() as path:
        yield "dask.as_model", path


def test_copies_keep_the_unit_codes_in_their_places(patch, tmp_path):
    codes = (1, 2, 3, 4, 5)
    patch.units = codes
    patch.save_as(tmp_path / "saved.sym")
    saved_header = (tmp_path / "saved.sym").read_bytes().splitlines()[0].decode()
    for how, path in copies(patch, tmp_path):
        with open(path, encoding="ascii") as f:
            assert f.readline().rstrip("\r\n") == saved_header, how
        with rfsym.Engine().open(path) as copy:
            assert copy.units == codes, how
def test_table_names_follow_the_set_file():
    assert _model.table_stem("dir.v2/patch") == "dir.v2/patch"
    assert _model.table_stem("dir/patch.sym") == "dir/patch"
    assert _model.table_stem("patch.") == "patch"
    assert _model.table_stem(None) == ""


def test_tables_found_beside_the_file(tmp_path):
    for name in ("m.sym", "m.fr0", "m.fr12", "m.fr01", "m.frx", "mm.fr1", "m.fr3.bak"):
        (tmp_path / name).write_bytes(name.encode())
    stem = _model.source_of(str(tmp_path / "m.sym"))
    assert _model.table_files(stem) == {0: str(tmp_path / "m.fr0"), 12: str(tmp_path / "m.fr12")}


def model(i):
    return rfsym.Model(f">  -1  -1  -1  -1  -1\nx={i}\n", {0: b"1 2\n"}, count=1, names=("x",))


def test_written_models_are_kept_by_contents_and_bounded():
    with model(12345).written() as kept:
        for i in range(_model._Written.KEEP + 10):
            with model(i).written() as p:
                assert os.path.exists(p)
        with model(_model._Written.KEEP + 9).written() as again:
            assert again == p  # the same contents: the same file, not written again
        assert os.path.exists(kept) and os.path.exists(kept[:-4] + ".fr0")
        directory = os.path.dirname(kept)
        assert len([n for n in os.listdir(directory) if n.endswith(".sym")]) <= \
            _model._Written.KEEP + 1
        with rfsym.Engine().open(kept) as s:
            assert s["x"] == 12345


def test_a_table_no_evaluation_asks_for_is_never_read(patch, patch_dir, opened_tables):
    (patch_dir / "patch.fr7").write_bytes(b"1 2\n" * 1000)  # beside the file, used by nothing
    values, _ = patch.sweep([1.0, 6.0], ["erf"], threads=2)
    assert values[:, 0].tolist() == [4.52, 4.31]  # patch.fr0, read by the engine
    values, _ = patch.sweep([1.0], ["erf"])
    result = patch.monte_carlo(3, {"er": rfsym.normal(4.4, 0.05)}, ["L", "erf"], seed=1)
    assert (result["erf"] == 4.433).all()  # erf at 2.45
    assert opened_tables == []


def test_a_travelling_model_carries_only_the_tables_asked_for(patch, patch_dir, opened_tables):
    (patch_dir / "patch.fr7").write_bytes(b"1 2\n")
    m = patch.snapshot().with_tables([0, 3])  # there is no patch.fr3
    assert m.tables == {0: (patch_dir / "patch.fr0").read_bytes()} and m.table_source is None
    assert opened_tables == ["patch.fr0"]


def test_a_full_engine_still_gives_copies(patch_dir):
    e = rfsym.Engine()
    sets = [e.open(patch_dir / "patch.sym", frequency=2.45) for _ in range(256)]
    sets[0].units = (7, 8, 9, 10, 11)
    assert sets[0].snapshot().text.startswith(">  8  9  7  10  11\n")
    assert sets[-1].sweep([1.0], ["erf"]).values.tolist() == [[4.52]]


def test_a_table_file_added_after_a_run_is_seen_by_the_next(patch, patch_dir):
    patch.define("t", "FREQTAB(3,1)")
    with pytest.warns(rfsym.RfsymWarning):  # no patch.fr3 yet: the table counts as 0
        assert patch.sweep([2.0], ["t"]).values.tolist() == [[0.0]]
    (patch_dir / "patch.fr3").write_text("1 7\n9 7\n")
    assert patch.sweep([2.0], ["t"]).values.tolist() == [[7.0]]

"""Models as they travel: text and tables taken from a set, written once per
contents, never removed while in use."""
import os

import rfsym
from rfsym import _model


def test_a_model_carries_text_tables_and_state(patch):
    patch["h"] = 1.5
    m = patch.snapshot()
    assert m.text.startswith(">  -1  -1  -1  -1  -1\n")
    assert "h=1.5;substrate height, mm\n" in m.text
    assert set(m.tables) == {0} and m.tables[0].startswith(b"1.0  4.52")
    assert m.count == 14 and m.names[:2] == ("f0", "c") and m.frequency == 2.45


def test_table_names_follow_the_set_file():
    assert _model.table_stem("dir.v2/patch") == "dir.v2/patch"
    assert _model.table_stem("dir/patch.sym") == "dir/patch"
    assert _model.table_stem("patch.") == "patch"
    assert _model.table_stem(None) == ""


def test_tables_found_beside_the_file(tmp_path):
    for name in ("m.sym", "m.fr0", "m.fr12", "m.fr01", "m.frx", "mm.fr1", "m.fr3.bak"):
        (tmp_path / name).write_bytes(name.encode())
    assert _model.read_tables(str(tmp_path / "m.sym")) == {0: b"m.fr0", 12: b"m.fr12"}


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

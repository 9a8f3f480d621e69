"""A set as a mapping: values, definitions, deletion, files, unit codes."""
import pytest

import rfsym


def test_values_and_records_in_list_order(patch):
    assert len(patch) == 14
    records = list(patch)
    assert [r.name for r in records][:4] == ["f0", "c", "er", "h"]
    w = records[5]
    assert w == rfsym.Record("W", pytest.approx(37.1312616461974), "c/(2*f0)*SQRT(2/(er+1))",
                             "patch width, mm")
    assert patch["L"] == pytest.approx(28.7127173504794, rel=1e-14)
    assert patch.keys() == [r.name for r in records]
    assert patch.to_dict()["h"] == 1.6


def test_setting_a_value_recalculates_the_later_symbols(patch):
    before = patch["W"]
    patch["er"] = 4.5
    assert patch["er"] == 4.5
    assert patch.expression("er") == "4.5"
    assert patch.comment("er").startswith("nominal permittivity")  # the comment stays
    assert patch["W"] < before
    patch["er"] = 1 / 3
    assert patch.expression("er") == "0.333333333333333"  # 15 significant digits
    with pytest.raises(rfsym.EvaluationError):
        patch["er"] = float("inf")
    assert patch["er"] == pytest.approx(1 / 3)
    assert patch["W"] == pytest.approx(patch.evaluate("c/(2*f0)*SQRT(2/(er+1))"), rel=1e-15)


def test_define_appends_and_redefines_with_comment(patch):
    assert patch.define("x", "2*er ; a comment") == pytest.approx(8.86)
    assert patch.keys()[-1] == "x"
    assert patch.comment("x") == "a comment"
    assert patch.expression("x") == "2*er"
    patch.define("x", "3*er")  # an existing name is redefined in place
    assert patch["x"] == pytest.approx(13.29)
    assert len(patch) == 15
    patch["y"] = 0.25  # a new name by assignment
    assert patch.expression("y") == "0.25"


def test_delete_and_what_refuses(patch):
    patch.define("x", "2*er")
    del patch["x"]
    assert "x" not in patch
    with pytest.raises(KeyError):
        del patch["x"]
    with pytest.raises(rfsym.DefinitionError) as e:
        del patch["h"]  # eeff, dL and eff use it
    assert e.value.code == 16
    assert "h" in patch and len(patch) == 14


@pytest.mark.parametrize("name,expression,error,code", [
    ("x", "2*-3", rfsym.ExpressionSyntaxError, 4),
    ("x", "nope+1", rfsym.UndefinedNameError, 7),
    ("x", "1/0", rfsym.EvaluationError, 8),
    ("1x", "3", rfsym.ExpressionSyntaxError, 2),
])
def test_definitions_that_fail_raise_and_change_nothing(patch, name, expression, error, code):
    with pytest.raises(error) as e:
        patch.define(name, expression)
    assert e.value.code == code
    assert e.value.text == expression
    assert len(patch) == 14


def test_missing_names(patch):
    with pytest.raises(KeyError):
        patch["nope"]
    with pytest.raises(rfsym.UndefinedNameError) as e:
        patch.expression("nope")
    assert e.value.symbol == "nope"
    assert patch.get("nope", 7) == 7
    assert "nope" not in patch and 3 not in patch


def test_dependants_are_the_direct_users(patch):
    assert patch.dependants("h") == ["eeff", "dL", "eff"]
    assert patch.dependants("alphad") == []


def test_save_reload_and_save_as(patch, patch_dir):
    patch["er"] = 4.2
    patch.save()
    text = (patch_dir / "patch.sym").read_bytes()
    assert b"\r\ner=4.2;nominal permittivity of the FR-4" in text and text.startswith(b">")
    patch["er"] = 9.0
    patch.reload()
    assert patch["er"] == 4.2
    patch.save_as(patch_dir / "copy.sym")
    assert patch.path == str(patch_dir / "copy.sym")
    with rfsym.Engine().open(patch_dir / "copy.sym") as again:
        assert again.to_dict().keys() == patch.to_dict().keys()


def test_a_file_that_cannot_be_read(tmp_path):
    engine = rfsym.Engine()
    with pytest.raises(rfsym.FileError) as e:
        engine.open(tmp_path)  # a directory
    assert e.value.code == 26
    with engine.open(tmp_path / "missing.sym") as s:  # missing: empty, bound to the name
        assert len(s) == 0 and s.path == str(tmp_path / "missing.sym")


def test_a_set_without_file_cannot_save(in_dir):
    with rfsym.new() as s:
        s.define("a", "1")
        with pytest.raises(rfsym.FileError) as e:
            s.save()
        assert e.value.code == 25


def test_units_are_five_codes(patch):
    assert patch.units == (-1, -1, -1, -1, -1)
    patch.units = (1, 2, 3, 4, 5)
    assert patch.units == (1, 2, 3, 4, 5)
    with pytest.raises(ValueError):
        patch.units = (1, 2)


def test_context_manager_closes(patch_dir):
    engine = rfsym.Engine()
    with engine.open(patch_dir / "patch.sym") as s:
        assert not s.closed
    assert s.closed
    with pytest.raises(rfsym.SetClosedError):
        s["er"]
    s.close()  # twice is harmless


def test_frequency_is_what_freq_answers(patch):
    assert patch["theta"] == pytest.approx(180.059542554253, rel=1e-12)
    patch.frequency = 2.0
    assert patch.evaluate("FREQ()") == 2.0
    assert patch["erf"] == pytest.approx(4.46)


def test_sets_of_one_engine_keep_their_own_frequency(patch_dir):
    engine = rfsym.Engine()
    a = engine.open(patch_dir / "patch.sym", frequency=1.0)
    b = engine.open(patch_dir / "patch.sym", frequency=6.0)
    assert a.evaluate("FREQ()") == 1.0 and b.evaluate("FREQ()") == 6.0
    assert a["erf"] == pytest.approx(4.52) and b["erf"] == pytest.approx(4.31)


def test_engines_share_nothing(patch_dir):
    one, two = rfsym.Engine(), rfsym.Engine()
    with one.open(patch_dir / "patch.sym") as a, two.new() as b:
        a.units = (7, 7, 7, 7, 7)
        assert b.units == (-1, -1, -1, -1, -1)
        with pytest.raises(rfsym.UndefinedNameError):
            b.evaluate("er")

"""The array translation the block comparison times NumPy and numexpr on:
it must compute what the library computes, or the comparison is of other
work."""
import pathlib
import sys

import numpy as np
import pytest

import rfsym

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
import array_model  # noqa: E402
import block_models  # noqa: E402


def one_symbol(text):
    s = rfsym.new()
    s.frequency = 2.0
    s.define("x", text)
    return s


@pytest.mark.parametrize("text", [
    "2^3^2", "-2^2", "8/2/2", "1-2-3", "-2*3", "-(1-4)*2", "2*(3+4)^2/7",
    "MAX(1,2,3)", "MIN(3,1,2)", "MAX(MIN(4,FREQ()),1.5)", "PI(2)", "PI(FREQ())",
    "SQRT(16)+C0()/1e6", "EPS0()*MU0()", "EXP(1)-LOG(10)+LOG10(1000)",
    "SIN(FREQ())*COS(.5)+TAN(1e-1)", "ATAN(1)+ASIN(0.5)+ACOS(0.25)+ABS(-FREQ())",
    "FREQ()^0.5", "1.5E-3*FREQ()",
])
def test_a_text_translates_to_the_librarys_value(text):
    # FREQ() makes the symbol an array, which numexpr computes (it leaves
    # steady symbols to NumPy); adding 0 changes no value here.
    s = one_symbol(f"({text})+0*FREQ()")
    model = array_model.ArrayModel(s.records())
    for fn in [model.numpy_function(["x"])] + \
            ([model.numexpr_function(["x"])] if array_model.numexpr else []):
        got = fn(np.array([2.0, 3.0]))[0]
        expected, _ = s.sweep([2.0, 3.0], ["x"])
        np.testing.assert_allclose(np.broadcast_to(got, (2,)), expected[:, 0], rtol=1e-15)


@pytest.mark.filterwarnings("ignore::rfsym.RfsymWarning")  # FREQTAB finds no table
@pytest.mark.parametrize("text", ["FREQTAB(0,1)", "IF(1,2,3)", "LT(1,2)", "A_RECT(10)"])
def test_what_is_not_translated_is_refused(text):
    with pytest.raises(array_model.Unsupported):
        array_model.ArrayModel(one_symbol(text).records())


@pytest.mark.parametrize("model,frequency", [("chain_300", 1.0), ("patch16", 2.45)])
def test_the_generated_models_translate_to_the_librarys_values(tmp_path, model, frequency):
    path = block_models.write(tmp_path, [300])[model]
    with rfsym.open(path, frequency=frequency) as s:
        found = array_model.check(s, [0.5, 2.45, 10.0])
        assert set(found) == ({"numpy", "numexpr"} if array_model.numexpr else {"numpy"})
        assert max(found.values()) < 1e-13


def test_the_check_catches_a_translation_of_other_work(tmp_path):
    path = block_models.write(tmp_path, [300])["patch16"]
    with rfsym.open(path, frequency=2.45) as s:
        stale = array_model.ArrayModel(s.records())
        s["h"] = 1.7
        with pytest.raises(AssertionError, match="numpy translation disagrees .* at h "):
            array_model.check(s, [1.0, 2.0], stale)
        varied = array_model.ArrayModel(s.records(), block_models.PATCH_VARIED)
        draws = np.array([[4.4, 1.6, 0.02], [4.5, 1.55, 0.015]])
        found = array_model.check_draws(s, block_models.PATCH_VARIED, draws,
                                        block_models.PATCH_OUTPUTS, varied)
        assert max(found.values()) < 1e-13 and s["h"] == 1.7 and s["er"] == 4.43


def test_a_chain_has_the_documented_shape():
    text = block_models.chain(1000)
    assert text == block_models.chain(1000)
    s = rfsym.new()
    lines = text.splitlines()
    assert len(lines) == 1000
    for line in lines:
        name, _, expression = line.partition("=")
        s.define(name, expression)
    model = array_model.ArrayModel(s.records())
    assert 0.25 <= sum(model.varies) / len(s) <= 0.35
    outputs = block_models.chain_outputs(1000)
    assert len(outputs) == 3 and all(model.varies[model.index[o]] for o in outputs)
    assert outputs[-1] == next(n for n in reversed(s.keys()) if model.varies[model.index[n]])
    values, _ = s.sweep([0.5, 10.0])
    assert np.isfinite(values).all() and np.abs(values).max() < 100

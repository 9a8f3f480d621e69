"""Free evaluation, parameters, the text services and warnings."""
import warnings

import pytest

import rfsym


def test_evaluate_with_parameters(patch):
    assert patch.evaluate("er*2+x", x=1.5) == pytest.approx(10.36)
    assert patch.evaluate("er", er=1) == 1  # a parameter hides the symbol
    assert patch.evaluate("a*b", a=2, b=3) == 6


def test_module_level_evaluate_and_waveguide():
    assert rfsym.evaluate("A_RECT(10)") == 22.86
    assert rfsym.evaluate("x^2", x=3) == 9
    assert rfsym.waveguide(10) == (22.86, 10.16, 11.912)


@pytest.mark.parametrize("text,error,code", [
    ("2*-3", rfsym.ExpressionSyntaxError, 4),
    ("(1", rfsym.ExpressionSyntaxError, 9),
    ("1/0", rfsym.EvaluationError, 8),
    ("LOG(0)", rfsym.EvaluationError, 23),
    ("nope", rfsym.UndefinedNameError, 7),
    ("   ", rfsym.ExpressionSyntaxError, 99),
])
def test_errors_carry_code_message_and_text(text, error, code):
    with pytest.raises(error) as e:
        rfsym.evaluate(text)
    assert isinstance(e.value, rfsym.Error)
    assert (e.value.code, e.value.text) == (code, text)
    assert e.value.message
    if code == 7:
        assert "nope" in e.value.message and isinstance(e.value, KeyError)


@pytest.mark.parametrize("text,position,reason", [
    ("2*-3", 2, "an operator stands where an operand is expected"),
    ("(1", 0, "an opening parenthesis is never closed"),
    ("SIN(1)/0", 6, "division by zero"),
    ("1+nope", 2, ""),
])
def test_errors_tell_where_and_why(text, position, reason):
    with pytest.raises(rfsym.Error) as e:
        rfsym.evaluate(text)
    assert (e.value.position, e.value.reason) == (position, reason)
    assert f"at {position}" in str(e.value) and reason in str(e.value)


def test_a_failed_recalculation_names_its_symbol(patch):
    patch.define("y", "1/(FREQ()-3)")
    with pytest.raises(rfsym.EvaluationError) as e:
        patch.frequency = 3.0
    assert (e.value.code, e.value.symbol, e.value.position) == (8, "y", 1)
    with pytest.raises(rfsym.UndefinedNameError) as e:
        patch.define("q", "er+nope")
    assert (e.value.symbol, e.value.position) == ("q", 3)


def test_an_error_does_not_stick_to_the_next_call():
    with pytest.raises(rfsym.Error):
        rfsym.evaluate("1/0")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert rfsym.evaluate("1+1") == 2


def test_warnings_become_python_warnings(patch):
    with pytest.warns(rfsym.RfsymWarning) as w:
        assert rfsym.evaluate("FOO(2)+1") == 1
    assert w[0].message.code == 20 and "unknown function FOO" in w[0].message.reason
    with pytest.warns(rfsym.RfsymWarning) as w:
        patch.evaluate("FREQTAB(7,1)")  # no patch.fr7
    assert w[0].message.code == 101 and w[0].message.file.endswith("patch.fr7")


def test_text_services():
    assert [rfsym.type_expression(t) for t in ("", "-2", "a", "2*SIN(1)", "2*a")] == [0, 0, 1, 2, 3]
    assert rfsym.contains_name("a+bc", "bc") and not rfsym.contains_name("a+bc", "b")
    assert rfsym.replace_name("a+b*a", "a", "q") == "q+b*q"
    assert rfsym.replace_name("a+b", "x", "y") == "a+b"
    assert rfsym.reduce_expression("2*a") == ("*a", "2", 2)
    assert rfsym.reduce_expression("-x") == ("", "x", 1)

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


def test_an_error_does_not_stick_to_the_next_call():
    with pytest.raises(rfsym.Error):
        rfsym.evaluate("1/0")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert rfsym.evaluate("1+1") == 2


def test_warnings_become_python_warnings(patch):
    with pytest.warns(rfsym.RfsymWarning) as w:
        assert rfsym.evaluate("FOO(2)+1") == 1
    assert w[0].message.code == 20
    with pytest.warns(rfsym.RfsymWarning) as w:
        patch.evaluate("FREQTAB(7,1)")  # no patch.fr7
    assert w[0].message.code == 101


def test_text_services():
    assert [rfsym.type_expression(t) for t in ("", "-2", "a", "2*SIN(1)", "2*a")] == [0, 0, 1, 2, 3]
    assert rfsym.contains_name("a+bc", "bc") and not rfsym.contains_name("a+bc", "b")
    assert rfsym.replace_name("a+b*a", "a", "q") == "q+b*q"
    assert rfsym.replace_name("a+b", "x", "y") == "a+b"
    assert rfsym.reduce_expression("2*a") == ("*a", "2", 2)
    assert rfsym.reduce_expression("-x") == ("", "x", 1)

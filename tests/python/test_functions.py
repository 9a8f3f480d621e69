"""Functions defined in Python: evaluations, sweeps and Monte Carlo runs call
them, an exception they raise comes back to the caller with its traceback,
and the rf library is switched on per engine."""
import math
import traceback

import numpy as np
import pytest

import rfsym


class Boom(Exception):
    pass


def refuse_three(x):
    if x == 3:
        raise Boom(f"no {x}")
    return 10 * x


@pytest.fixture
def engine():
    return rfsym.Engine()


def test_a_function_is_called_wherever_a_built_in_is(engine):
    engine.define_function("Ten", refuse_three)
    engine.define_function("Sum", lambda *xs: sum(xs))
    engine.define_function("Pair", lambda a, b=1: a * b)
    s = engine.new()
    s.define("w", "2")
    assert s.define("z", "ten(w) + 1") == 21.0
    s["w"] = 4
    assert s["z"] == 41.0
    for _ in range(5):  # read, then from the kept program
        assert engine.evaluate("TEN(x)", x=1.5) == 15.0
    assert engine.evaluate("Sum(1,2,3,4)") == 10.0
    assert engine.evaluate("Pair(3)") == 3.0 and engine.evaluate("Pair(3,2)") == 6.0
    assert engine.type_expression("Ten(2)") == engine.type_expression("SIN(2)")


@pytest.mark.parametrize("nargs, text, value", [
    (2, "F(3,4)", 5.0),
    ((1, 3), "F(3)", 3.0),
    ((1, 3), "F(1,2,2)", 3.0),
])
def test_nargs_sets_the_counts(engine, nargs, text, value):
    engine.define_function("F", lambda *xs: math.sqrt(sum(x * x for x in xs)), nargs=nargs)
    assert engine.evaluate(text) == value


def test_a_call_with_another_count_fails(engine):
    engine.define_function("Two", lambda a, b: a + b)
    with pytest.raises(rfsym.EvaluationError) as e:
        engine.evaluate("Two(1)")
    assert e.value.code == 36 and "takes 2 arguments, 1 given" in str(e.value)


@pytest.mark.parametrize("nargs", [True, "2", (1,), (1, 2, 3), (1.0, 2)])
def test_nargs_of_the_wrong_kind_is_refused(engine, nargs):
    with pytest.raises(TypeError):
        engine.define_function("F", abs, nargs=nargs)


@pytest.mark.parametrize("name, code", [("SIN", 37), ("1x", 24), ("a b", 24)])
def test_a_name_it_cannot_have_is_refused(engine, name, code):
    with pytest.raises(rfsym.Error) as e:
        engine.define_function(name, abs, nargs=1)
    assert e.value.code == code


def test_the_exception_comes_back_with_its_traceback(engine):
    engine.define_function("Ten", refuse_three)
    for _ in range(4):
        with pytest.raises(Boom, match="no 3.0") as e:
            engine.evaluate("1 + Ten(3)")
        frames = [f.name for f in traceback.extract_tb(e.value.__traceback__)]
        assert "refuse_three" in frames
    assert engine.evaluate("Ten(2)") == 20.0, "a later success raises nothing"


def test_sweeps_and_monte_carlo_call_it_and_raise_its_exception(patch_dir):
    e = rfsym.Engine()
    e.define_function("Lossy", lambda f: 1000 * f if f < 5 else (_ for _ in ()).throw(Boom(f)))
    with e.open(patch_dir / "patch.sym", frequency=2.45) as s:
        s.define("extra", "Lossy(FREQ())")
        for threads in (1, 3):
            r = s.sweep(np.linspace(1, 4, 7), ["extra"], threads=threads)
            np.testing.assert_array_equal(r.values[:, 0], 1000 * np.linspace(1, 4, 7))
            with pytest.raises(Boom):
                s.sweep(np.linspace(1, 6, 11), ["extra"], threads=threads)
        s.define("g", "Lossy(er)")
        mc = s.monte_carlo(20, {"er": rfsym.uniform(4.3, 4.5)}, ["g"], seed=1, threads=2)
        np.testing.assert_allclose(mc.values[:, 0], 1000 * mc.inputs["er"])
        with pytest.raises(Boom):
            s.monte_carlo(20, {"er": rfsym.uniform(5.5, 6)}, ["g"], seed=1, threads=2)


def test_a_vectorized_function_takes_arrays(engine):
    seen = []

    def db(x):
        seen.append(type(x))
        return 20 * np.log10(x)

    engine.define_function("DB", db, vectorized=True)
    assert engine.evaluate("DB(100)") == 40.0
    assert seen and all(t is np.ndarray for t in seen)


def test_a_removed_function_is_unknown_again(engine):
    engine.define_function("Ten", refuse_three)
    assert engine.remove_function("ten") is True
    with pytest.warns(rfsym.RfsymWarning, match="unknown function Ten"):
        assert engine.evaluate("Ten(2)") == 0.0
    assert engine.remove_function("ten") is False


def test_the_rf_library_is_opt_in(patch_dir):
    e = rfsym.Engine()
    with pytest.warns(rfsym.RfsymWarning, match="SQR is in the rf function library"):
        assert e.evaluate("SQR(3)") == 0.0
    with e.open(patch_dir / "patch.sym", frequency=2.45, functions="rf") as s:
        assert s.evaluate("SQR(3)") == 9.0
    with pytest.raises(ValueError, match="no function library"):
        e.use_functions("nonesuch")


def test_check_knows_the_library_the_engine_switched_on(patch_dir):
    e = rfsym.Engine()
    with e.open(patch_dir / "patch.sym", frequency=2.45) as s:
        with pytest.warns(rfsym.RfsymWarning, match="SQR is in the rf function library"):
            s.define("p", "SQR(2)")
        assert any("SQR is in the rf function library" in f.message for f in s.check())
    e.use_functions("rf")
    with e.open(patch_dir / "patch.sym", frequency=2.45) as s:
        s.define("p", "SQR(2)")
        assert not any("SQR" in f.message for f in s.check())

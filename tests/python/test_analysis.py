"""Design questions over a model: optimise, yield over a band, corners,
sensitivities, and the distributions their draws come from."""
import math
import warnings

import numpy as np
import pytest

import rfsym

stats = pytest.importorskip("scipy.stats")


def model(*lines, frequency=0.0):
    s = rfsym.new()
    s.frequency = frequency
    for line in lines:
        name, _, expression = line.partition("=")
        s.define(name.strip(), expression.strip())
    return s


# ---- yield ----------------------------------------------------------------------

def test_yield_of_a_linear_output_is_the_normal_cdf_within_its_interval():
    # y = 2x + 1 + FREQ/10 <= 3.2 over FREQ 0..1 holds everywhere only when
    # x <= 1.05, so with x ~ N(1, 0.1) the true yield is Phi(0.5).
    s = model("x = 1", "y = 2*x + 1 + FREQ()/10")
    r = s.yield_analysis({"y": ("<=", 3.2)}, {"x": rfsym.normal(1, 0.1)}, 4000,
                         start=0, stop=1, points=5, seed=11)
    truth = stats.norm.cdf(0.5)
    assert r.interval[0] <= truth <= r.interval[1]
    assert r.interval[0] < r.estimate < r.interval[1]
    assert r.interval[1] - r.interval[0] < 0.04
    assert r.worst_frequency == {"y": 1.0}
    assert r.pass_fraction["y"] == r.estimate == r.passed / 4000
    # The failing draws' inputs are those beyond the edge, and only those.
    x = r.inputs["x"]
    np.testing.assert_array_equal(np.sort(r.failing_inputs["x"]), np.sort(x[x > 1.05]))
    # The pass fraction at each frequency falls towards the worst one; at
    # FREQ 0 the edge is x <= 1.1.
    assert np.all(np.diff(r.pass_at[:, 0]) < 0)
    assert abs(r.pass_at[0, 0] - stats.norm.cdf(1.0)) < 0.02
    wider = s.yield_analysis({"y": ("<=", 3.2)}, {"x": rfsym.normal(1, 0.1)}, 4000,
                             start=0, stop=1, points=5, seed=11, level=0.99)
    assert wider.estimate == r.estimate
    assert wider.interval[0] < r.interval[0] and wider.interval[1] > r.interval[1]
    assert s["x"] == 1.0  # the set is unchanged


def test_yield_per_spec_and_the_tables_it_converts_to():
    s = model("a = 0", "b = 0", "p = a", "q = b + FREQ()")
    r = s.yield_analysis({"p": (None, 0.5), "q": (0.2, None)},
                         {"a": rfsym.uniform(0, 1), "b": rfsym.uniform(0, 1)}, 2000,
                         band=[0.0, 0.1], seed=5)
    # p passes with a <= 0.5; q with b >= 0.2 at FREQ 0 (its worst).
    assert abs(r.pass_fraction["p"] - 0.5) < 0.04 and abs(r.pass_fraction["q"] - 0.8) < 0.04
    assert r.worst_frequency["q"] == 0.0
    a, b = r.inputs["a"], r.inputs["b"]
    assert r.passed == int(np.sum((a <= 0.5) & (b >= 0.2)))
    df = r.to_pandas()
    assert list(df["spec"]) == ["p", "q"] and df.attrs["yield_"] == r.estimate
    assert df.loc[df["spec"] == "q", "worst_frequency"].item() == 0.0
    ds = r.to_xarray()
    assert ds["q"].shape == (2000, 2) and ds.attrs["seed"] == 5
    np.testing.assert_array_equal(ds["input_a"].values, a)
    assert int((~ds["passed"]).sum()) == len(r.failing)


def test_a_draw_the_model_cannot_compute_fails_the_spec():
    s = model("x = 1", "y = SQRT(x)")
    with pytest.warns(rfsym.RfsymWarning, match=r"could not be computed.*first y at FREQ 0 with x=-"):
        r = s.yield_analysis({"y": (None, 10)}, {"x": rfsym.uniform(-1, 1)}, 1000, seed=2)
    negative = r.inputs["x"] < 0
    assert r.failures == int(negative.sum()) > 0
    assert r.passed == int((~negative).sum())
    assert (r.failing_inputs["x"] < 0).all()


def test_yield_is_the_same_on_one_and_four_threads(patch):
    specs = {"theta": (178, 182), "alphad": ("<=", 7.6)}
    vary = {"er": rfsym.tolerance(4.43, "2%", "normal"), "h": rfsym.triangular(1.5, 1.6, 1.7)}
    one = patch.yield_analysis(specs, vary, 3000, start=2.44, stop=2.46, points=7, seed=8)
    four = patch.yield_analysis(specs, vary, 3000, start=2.44, stop=2.46, points=7, seed=8,
                                threads=4)
    np.testing.assert_array_equal(one.values, four.values)
    np.testing.assert_array_equal(one.failing, four.failing)
    assert (one.estimate, one.interval, one.worst_frequency) == \
        (four.estimate, four.interval, four.worst_frequency)
    assert 0 < one.passed < 3000  # both outcomes happen, so the comparison means something


@pytest.mark.parametrize("specs,vary,kwargs,error", [
    ({"y": 3}, {"x": rfsym.normal(0, 1)}, {}, TypeError),           # a target is no spec
    ({"y": ("==", 3)}, {"x": rfsym.normal(0, 1)}, {}, ValueError),   # nor is ==
    ({"y": (2, 1)}, {"x": rfsym.normal(0, 1)}, {}, ValueError),      # low above high
    ({"y": (None, None)}, {"x": rfsym.normal(0, 1)}, {}, ValueError),
    ({}, {"x": rfsym.normal(0, 1)}, {}, TypeError),
    ({"y": (0, 1)}, {"x": (0, 1)}, {}, TypeError),                  # a range is no distribution
    ({"y": (0, 1)}, {"x": rfsym.normal(0, 1)}, {"level": 1.0}, ValueError),
    ({"y": (0, 1)}, {"x": rfsym.normal(0, 1)}, {"band": [0, 1], "start": 0}, TypeError),
    ({"y": (0, 1)}, {"x": rfsym.normal(0, 1)}, {"start": 0}, TypeError),
    ({"y": (0, 1)}, {"x": rfsym.normal(0, 1)}, {"band": [0, math.nan]}, ValueError),
    ({"nope": (0, 1)}, {"x": rfsym.normal(0, 1)}, {}, rfsym.UndefinedNameError),
])
def test_yield_refuses_what_it_cannot_check(specs, vary, kwargs, error):
    s = model("x = 0", "y = x")
    with pytest.raises(error):
        s.yield_analysis(specs, vary, 10, seed=1, **kwargs)


def test_yield_refuses_no_draws_rather_than_show_a_yield_of_nothing():
    s = model("x = 0", "y = x")
    with pytest.raises(ValueError, match="at least one draw"):
        s.yield_analysis({"y": (0, 1)}, {"x": rfsym.normal(0, 1)}, 0, seed=1)


# ---- distributions ----------------------------------------------------------------

@pytest.mark.parametrize("dist,low,high,mean", [
    (rfsym.truncated_normal(0.0, 1.0, -0.5, 2.0), -0.5, 2.0,
     stats.truncnorm(-0.5, 2.0).mean()),
    (rfsym.truncated_normal(10.0, 1.0, 14.0, math.inf), 14.0, math.inf,   # far in a tail
     stats.truncnorm(4.0, math.inf, loc=10).mean()),
    (rfsym.lognormal(2.0, 0.5), 0.0, math.inf, 2.0 * math.exp(0.125)),
    (rfsym.triangular(1.0, 1.5, 3.0), 1.0, 3.0, (1.0 + 1.5 + 3.0) / 3),
    (rfsym.choice([1.0, 2.2, 4.7]), 1.0, 4.7, (1.0 + 2.2 + 4.7) / 3),
    (rfsym.choice([1.0, 2.0], weights=[3, 1]), 1.0, 2.0, 1.25),
    (rfsym.tolerance(4.4, "5%"), 4.4 * 0.95, 4.4 * 1.05, 4.4),
    (rfsym.tolerance(-50.0, 0.1), -55.0, -45.0, -50.0),
    (rfsym.tolerance(100.0, "1%", "normal"), 99.0, 101.0, 100.0),
])
def test_distributions_stay_in_their_support_with_their_mean(dist, low, high, mean):
    x = dist.draw(np.random.default_rng(4), 20000)
    assert x.shape == (20000,)
    assert ((low <= x) & (x <= high)).all()
    spread = np.std(x) if np.std(x) > 0 else 1.0
    assert abs(x.mean() - mean) < 4 * spread / math.sqrt(len(x))


def test_a_normal_tolerance_puts_its_ends_at_three_sigma_and_discrete_values_are_exact():
    d = rfsym.tolerance(100.0, "3%", "normal")
    x = d.draw(np.random.default_rng(1), 50000)
    assert abs(np.std(x) - 1.0) < 0.03  # std = 3 / 3 (the cut trims a little)
    assert set(rfsym.choice([1.0, 2.2, 4.7]).draw(np.random.default_rng(1), 500)) == \
        {1.0, 2.2, 4.7}
    assert rfsym.tolerance(5.0, "0%", "normal").draw(np.random.default_rng(1), 3).tolist() == \
        [5.0] * 3


def test_new_distributions_draw_the_same_whatever_the_chunking():
    s = model("a = 1", "b = 1", "c = 1", "y = a + 10*b + 100*c")
    vary = {"a": rfsym.choice([1, 2, 3]), "b": rfsym.truncated_normal(0, 1, 0, 1),
            "c": rfsym.lognormal(1, 0.2)}
    one = s.monte_carlo(5000, vary, ["y"], seed=3)
    four = s.monte_carlo(5000, vary, ["y"], seed=3, threads=4)
    np.testing.assert_array_equal(one["y"], four["y"])
    np.testing.assert_allclose(one["y"], one.inputs["a"] + 10 * one.inputs["b"]
                               + 100 * one.inputs["c"], rtol=1e-13)
    assert set(one.inputs["a"]) == {1.0, 2.0, 3.0}


@pytest.mark.parametrize("make", [
    lambda: rfsym.truncated_normal(0, 0, -1, 1),
    lambda: rfsym.truncated_normal(0, 1, 1, 1),
    lambda: rfsym.lognormal(0, 1),
    lambda: rfsym.lognormal(1, -1),
    lambda: rfsym.triangular(1, 3, 2),
    lambda: rfsym.triangular(1, 1, 1),
    lambda: rfsym.choice([]),
    lambda: rfsym.choice([1, math.nan]),
    lambda: rfsym.choice([1, 2], weights=[1]),
    lambda: rfsym.choice([1, 2], weights=[0, 0]),
    lambda: rfsym.choice([1, 2], weights=[-1, 2]),
    lambda: rfsym.tolerance(4.4, "5"),
    lambda: rfsym.tolerance(4.4, "five%"),
    lambda: rfsym.tolerance(4.4, -0.1),
    lambda: rfsym.tolerance(4.4, "5%", "gauss"),
    lambda: rfsym.tolerance(math.inf, "5%"),
    lambda: rfsym.tolerance(4.4, "5%", "normal", sigmas=0),
])
def test_distributions_refuse_parameters_that_make_no_distribution(make):
    with pytest.raises(ValueError):
        make()


# ---- corners ------------------------------------------------------------------------

def test_corners_find_the_known_worst_corner_at_its_frequency():
    # y = a*b - c + FREQ(): lowest at a=-1, b=2, c=3 and FREQ 0; highest at
    # a=-1, b=-1... a*b is largest at (-1, -1) or (2, 2): (2, 2) gives 4.
    s = model("a = 0", "b = 0", "c = 0", "y = a*b - c + FREQ()", "z = -y")
    r = s.corners({"a": (-1, 2), "b": (-1, 2), "c": (0, 3)}, ["y", "z"], band=[0.0, 1.0])
    assert len(r.corners) == 8
    low, high = r.worst["y"]["min"], r.worst["y"]["max"]
    assert (low.value, low.corner, low.frequency) == (-5.0, {"a": -1.0, "b": 2.0, "c": 3.0}, 0.0)
    assert (high.value, high.corner, high.frequency) == (5.0, {"a": 2.0, "b": 2.0, "c": 0.0}, 1.0)
    assert r.worst["z"]["max"].corner == low.corner
    df = r.to_pandas()
    row = df[(df["output"] == "y") & (df["case"] == "min")].iloc[0]
    assert (row["value"], row["a"], row["b"], row["c"]) == (-5.0, -1.0, 2.0, 3.0)
    ds = r.to_xarray()
    assert ds["y"].shape == (8, 2) and float(ds["y"].min()) == -5.0
    assert s["a"] == 0.0


def test_corners_refuse_more_inputs_than_allowed_unless_raised():
    names = [f"x{i}" for i in range(13)]
    s = model(*[f"{n} = 0" for n in names], "y = " + " + ".join(names))
    vary = {n: (0, 1) for n in names}
    with pytest.raises(ValueError, match="8192 corners.*max_inputs=12"):
        s.corners(vary, ["y"])
    r = s.corners(vary, ["y"], max_inputs=13)
    assert r.worst["y"]["max"].value == 13.0 and r.worst["y"]["min"].value == 0.0


def test_a_corner_not_computed_leaves_the_worst_case_unknown():
    s = model("x = 1", "y = SQRT(x)", "z = x")
    with pytest.warns(rfsym.RfsymWarning, match="1 of 2 corners.*first y at FREQ 0 with x=-1"):
        r = s.corners({"x": (-1, 4)}, ["y", "z"])
    assert math.isnan(r.worst["y"]["min"].value) and r.worst["y"]["min"].corner is None
    assert r.worst["z"]["min"].value == -1.0  # an output the failure does not reach
    assert list(r.failed) == [0]


# ---- sensitivities ---------------------------------------------------------------------

def test_sensitivities_match_the_analytic_derivatives():
    # y = a^3 / b: dy/da = 3a^2/b, dy/db = -a^3/b^2; normalised 3 and -1.
    # w = a*FREQ(): dw/da = FREQ at each frequency.
    s = model("a = 2", "b = 5", "y = a^3/b", "w = a*FREQ()", frequency=1.0)
    r = s.sensitivities(["a", "b"], ["y", "w"], band=[1.0, 3.0])
    np.testing.assert_allclose(r.derivative[0, 0], [3 * 4 / 5, -8 / 25], rtol=1e-8)
    np.testing.assert_allclose(r.normalized[0, 0], [3.0, -1.0], rtol=1e-8)
    np.testing.assert_allclose(r.derivative[:, 1, 0], [1.0, 3.0], rtol=1e-8)
    np.testing.assert_allclose(r.derivative[:, 1, 1], [0.0, 0.0], atol=1e-9)
    np.testing.assert_allclose(r.nominal, [[1.6, 2.0], [1.6, 6.0]])
    df = r.to_pandas()
    row = df[(df["frequency"] == 1.0) & (df["output"] == "y") & (df["input"] == "b")].iloc[0]
    assert row["normalized"] == pytest.approx(-1.0, rel=1e-8) and row["input_value"] == 5.0
    ds = r.to_xarray()
    assert ds["derivative"].sel(frequency=3.0, output="w", input="a") == pytest.approx(3.0)
    assert s["a"] == 2.0


def test_the_steps_are_those_of_the_values_the_model_holds():
    # A symbol keeps 15 significant digits of a value it is given: the
    # differences are taken over those, so y = x has a slope of exactly 1
    # even where x + h has more digits than the model keeps.
    s = model("x = 1/3", "y = x")
    r = s.sensitivities(["x"], ["y"], step=1e-5)
    assert r.derivative[0, 0, 0] == 1.0 and r.normalized[0, 0, 0] == 1.0


def test_the_step_follows_the_input_scale_and_an_input_at_zero_takes_its_scale():
    s = model("big = 1e6", "zero = 0", "y = SIN(big/1e6) + zero^2 + 3*zero")
    r = s.sensitivities(["big", "zero"], ["y"], scale={"zero": 1e-3})
    assert r.steps[0] == pytest.approx(6e-6 * 1e6) and r.steps[1] == pytest.approx(6e-9)
    np.testing.assert_allclose(r.derivative[0, 0], [math.cos(1.0) / 1e6, 3.0], rtol=1e-7)
    assert r.normalized[0, 0, 1] == 0.0  # x dy/dx / y at x = 0


def test_the_sensitivity_chart_has_a_bar_per_input_and_output(tmp_path):
    pytest.importorskip("matplotlib")
    s = model("a = 2", "b = 5", "y = a^3/b", "w = a*b")
    r = s.sensitivities(["a", "b"], ["y", "w"])
    ax = r.plot(tmp_path / "s.png")
    assert (tmp_path / "s.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    heights = sorted(round(p.get_height(), 6) for p in ax.patches)
    assert heights == [-1.0, 1.0, 1.0, 3.0]
    with pytest.raises(ValueError):
        r.plot(frequency=9.0)


def test_sensitivities_refuse_unknown_inputs_and_bad_steps():
    s = model("a = 2", "y = a")
    with pytest.raises(rfsym.UndefinedNameError):
        s.sensitivities(["nope"], ["y"])
    with pytest.raises(rfsym.UndefinedNameError):
        s.sensitivities(["a"], ["nope"])
    with pytest.raises(ValueError):
        s.sensitivities(["a"], ["y"], step=0)


# ---- optimise -----------------------------------------------------------------------------

def test_optimize_reaches_the_patch_length_of_resonance(patch):
    # theta = 360 f (L + 2 dL) sqrt(eff) / c is 180 at f0 where
    # L = c / (2 f0 sqrt(eff)) - 2 dL (eff and dL do not depend on L).
    expected = patch["c"] / (2 * 2.45 * math.sqrt(patch["eff"])) - 2 * patch["dL"]
    patch["L"] = 25.0
    r = patch.optimize({"theta": 180}, vary={"L": (20, 40)})
    assert r.values["L"] == pytest.approx(expected, rel=1e-7)
    goal = r.goals[0]
    assert goal.met and goal.frequency == 2.45 and abs(goal.residual) < 1e-6
    assert r.scipy.success and patch["L"] == 25.0
    df = r.to_pandas()
    assert df["met"].tolist() == [True] and df.attrs["values"] == r.values
    assert r.to_xarray().attrs["value_L"] == r.values["L"]


def test_optimize_a_scalar_objective_under_bounds_over_a_band():
    # minimise (x-2)^2 with g = x*FREQ() >= 3 over FREQ 1..2: the bound binds
    # at FREQ 1, so x = 3.
    s = model("x = 5", "cost = (x-2)^2", "g = x*FREQ()")
    r = s.optimize({("g", (1.0, 1.5, 2.0)): (">=", 3)}, vary={"x": (0, 10)}, minimize="cost")
    assert r.values["x"] == pytest.approx(3.0, abs=1e-6)
    assert r.objective == pytest.approx(1.0, abs=1e-5)
    assert [g.met for g in r.goals] == [True] and r.goals[0].frequency == 1.0
    up = s.optimize({"g": ("<=", 8)}, vary={"x": (0, 10)}, maximize="cost", frequency=2.0)
    assert up.values["x"] == pytest.approx(4.0, abs=1e-6)


def test_optimize_reports_a_goal_out_of_reach_as_missed_with_its_residual():
    s = model("x = 1", "y = x^2")
    r = s.optimize({"y": 50}, vary={"x": (0, 5)})
    assert r.values["x"] == pytest.approx(5.0)
    assert not r.met and r.goals[0].residual == pytest.approx(-25.0, rel=1e-6)
    r = s.optimize({"y": (10, 20)}, vary={"x": (0, 3)})  # two bounds, the upper met
    assert [(g.op, g.met) for g in r.goals] == [(">=", False), ("<=", True)]
    assert r.goals[0].residual == pytest.approx(1.0, rel=1e-6)  # 9 is 1 below 10


@pytest.mark.parametrize("goals,vary,kwargs,error", [
    ({"y": 1}, {"x": (1, 1)}, {}, ValueError),
    ({"y": 1}, {"x": 1}, {}, TypeError),
    ({"y": ("=", 1)}, {"x": (0, 1)}, {}, ValueError),
    ({"y": 1}, {"nope": (0, 1)}, {}, rfsym.UndefinedNameError),
    ({}, {"x": (0, 1)}, {}, ValueError),
    ({"y": 1}, {"x": (0, 1)}, {"minimize": "y", "maximize": "y"}, TypeError),
    ({("y", 1, 2): 1}, {"x": (0, 1)}, {}, TypeError),
    ({"y": 1}, {"x": (0, 1)}, {"x0": {"y": 0.5}}, ValueError),      # x0 of a symbol not varied
])
def test_optimize_refuses_goals_it_cannot_pursue(goals, vary, kwargs, error):
    s = model("x = 1", "y = x")
    with pytest.raises(error):
        s.optimize(goals, vary, **kwargs)


def test_optimize_names_the_symbol_not_computed_at_the_start():
    s = model("x = 1", "y = SQRT(x - 2)")
    with pytest.raises(rfsym.EvaluationError, match="y could not be computed at FREQ 0"):
        s.optimize({"y": 1}, vary={"x": (0, 10)}, x0={"x": 1.0})
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        r = s.optimize({"y": 1}, vary={"x": (0, 10)}, x0={"x": 6.0})
    assert r.values["x"] == pytest.approx(3.0, rel=1e-6)

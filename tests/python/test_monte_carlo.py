"""Monte Carlo runs: reproducible by seed whatever the threads and chunks,
equal to setting the values by hand, failures as NaN."""
import numpy as np
import pytest

import rfsym
from rfsym import _random

VARY = {"er": rfsym.normal(4.4, 0.05), "h": rfsym.uniform(1.55, 1.65)}


def test_reproducible_by_seed_across_thread_counts(patch):
    runs = [patch.monte_carlo(3000, VARY, ["L", "theta"], seed=1, threads=t) for t in (1, 3, 8)]
    for r in runs[1:]:
        np.testing.assert_array_equal(runs[0].values, r.values)
        np.testing.assert_array_equal(runs[0].inputs["er"], r.inputs["er"])
    other = patch.monte_carlo(3000, VARY, ["L", "theta"], seed=2)
    assert not np.array_equal(runs[0]["L"], other["L"])
    assert runs[0].failures == 0 and runs[0].n == 3000 and list(runs[0]) == ["L", "theta"]


def test_each_draw_is_the_set_with_those_values(patch):
    result = patch.monte_carlo(5, VARY, ["L", "theta"], seed=7)
    for i in range(5):
        patch["er"] = result.inputs["er"][i]
        patch["h"] = result.inputs["h"][i]
        assert (patch["L"], patch["theta"]) == (result["L"][i], result["theta"][i])


def test_the_draws_follow_the_distributions(patch):
    r = patch.monte_carlo(20000, VARY, ["er"], seed=3)
    assert r.inputs["er"].mean() == pytest.approx(4.4, abs=0.002)
    assert r.inputs["er"].std() == pytest.approx(0.05, rel=0.03)
    assert r.inputs["h"].min() >= 1.55 and r.inputs["h"].max() < 1.65
    np.testing.assert_array_equal(r["er"], np.array([float(f"{x:.15g}") for x in r.inputs["er"]]))


@pytest.mark.parametrize("cuts", [[0, 10, 70000, 140001], [0, 65535, 65537, 140001],
                                  [0, 140001]])
def test_draws_do_not_depend_on_the_chunking(cuts):
    dists = list(VARY.values())
    whole = _random.draws(11, dists, 0, 140001)
    pieces = np.vstack([_random.draws(11, dists, a, b) for a, b in zip(cuts, cuts[1:])])
    np.testing.assert_array_equal(whole, pieces)


def test_a_failing_draw_is_nan_and_counted(patch):
    patch.define("g", "LOG(er-4.4)")  # fails for er <= 4.4, about half the draws
    with pytest.warns(rfsym.RfsymWarning, match="draws failed"):
        r = patch.monte_carlo(400, VARY, ["L", "g"], seed=5, threads=4)
    bad = r.inputs["er"] <= 4.4
    assert r.failures == bad.sum() and 120 < r.failures < 280
    assert np.isnan(r.values[bad]).all() and not np.isnan(r.values[~bad]).any()
    with pytest.warns(rfsym.RfsymWarning):
        again = patch.monte_carlo(400, VARY, ["L", "g"], seed=5, threads=1)
    np.testing.assert_array_equal(r.values, again.values)


def test_bad_arguments(patch):
    with pytest.raises(rfsym.UndefinedNameError):
        patch.monte_carlo(10, {"nope": rfsym.normal(1, 1)}, ["L"], seed=1)
    with pytest.raises(rfsym.UndefinedNameError):
        patch.monte_carlo(10, VARY, ["nope"], seed=1)
    with pytest.raises(TypeError):
        patch.monte_carlo(10, {"er": 4.4}, ["L"], seed=1)
    with pytest.raises(ValueError):
        rfsym.normal(1, -1)
    assert patch.monte_carlo(0, VARY, ["L"], seed=1).values.shape == (0, 1)

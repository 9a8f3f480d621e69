"""Sweeps: against a loop of single-point recalculations, across thread
counts, with failing points and frequency objects."""
import numpy as np
import pytest
import skrf

import rfsym

FREQS = np.linspace(1.0, 6.0, 37)
OUTPUTS = ["erf", "tand", "eff", "theta", "alphad"]


def loop(s, freqs, names):
    """The reference: one frequency at a time on the set itself."""
    rows = []
    for f in freqs:
        s.frequency = f
        rows.append([s[n] for n in names])
    return np.array(rows)


def test_sweep_equals_the_point_by_point_loop(patch):
    values, names = patch.sweep(FREQS, OUTPUTS)
    assert names == OUTPUTS and values.shape == (37, 5) and values.dtype == np.float64
    np.testing.assert_array_equal(values, loop(patch, FREQS, OUTPUTS))
    assert values[0, 0] == 4.52 and values[-1, 0] == 4.31


def test_sweep_leaves_the_set_alone(patch):
    before = patch.to_dict()
    patch.sweep(FREQS, OUTPUTS, threads=3)
    assert patch.to_dict() == before and patch.frequency == 2.45


@pytest.mark.parametrize("threads", [2, 3, 8, 64])
def test_threads_give_the_one_thread_result(patch, threads):
    one, _ = patch.sweep(FREQS, OUTPUTS)
    many, _ = patch.sweep(FREQS, OUTPUTS, threads=threads)
    np.testing.assert_array_equal(one, many)


def test_all_symbols_by_default_and_unsaved_changes_count(patch):
    patch["h"] = 1.5
    result = patch.sweep([2.45])
    assert result.names == patch.keys()
    assert result.column("h")[0] == 1.5
    assert result.column("theta")[0] == pytest.approx(loop(patch, [2.45], ["theta"])[0, 0])


def test_a_failing_point_is_nan_and_counted(patch):
    patch.define("y", "1/(FREQ()-3)")
    patch.define("z", "y+1")
    with pytest.warns(rfsym.RfsymWarning, match="1 of 3 points .* failing at y \\(1\\)"):
        result = patch.sweep([2.0, 3.0, 4.0], ["erf", "z", "y"], threads=2)
    values, _ = result
    assert result.failures == 1 and result.failed_symbols == {"y": 1}
    # The pass stopped at y: the symbols before it are that point's, y and z are not.
    assert values[1, 0] == 4.41 and np.isnan(values[1, 1:]).all()
    assert values[0].tolist() == [4.46, 0.0, -1.0] and values[2].tolist() == [4.37, 2.0, 1.0]


def test_unknown_symbol_and_empty_sweep(patch):
    with pytest.raises(rfsym.UndefinedNameError):
        patch.sweep(FREQS, ["erf", "nope"])
    values, names = patch.sweep(np.array([]), ["erf"], threads=4)
    assert values.shape == (0, 1)
    with pytest.raises(ValueError):
        patch.sweep(np.ones((2, 2)), ["erf"])


@pytest.mark.parametrize("unit,per_ghz", [
    ("GHz", 1.0), ("MHz", 1e3), ("kHz", 1e6), ("Hz", 1e9), (1e6, 1e3), (2.5e8, 4.0)])
def test_an_skrf_frequency_is_taken_into_the_sets_unit(unit, per_ghz):
    # Whatever unit the Frequency is shown in, its f is in Hz.
    shown = skrf.Frequency(1000, 6000, 11, unit="MHz")
    with rfsym.new(frequency_unit=unit) as s:
        s.define("f", "FREQ()")
        values, _ = s.sweep(shown, ["f"], threads=3)
        np.testing.assert_allclose(values[:, 0], np.linspace(1, 6, 11) * per_ghz, rtol=1e-15)
        # A plain array is in the set's unit, divided by `unit` when given.
        assert s.sweep([8.0], ["f"], unit=4)[0].tolist() == [[2.0]]


def test_a_set_in_ghz_swept_with_a_frequency_shown_in_mhz(patch_dir):
    with rfsym.Engine().open(patch_dir / "patch.sym", frequency=2.45,
                             frequency_unit="GHz") as s:
        assert s.frequency_unit == 1e9 and s.snapshot().frequency_unit == 1e9
        by_array, _ = s.sweep(FREQS, OUTPUTS)
        by_object, _ = s.sweep(skrf.Frequency(1000, 6000, 37, unit="MHz"), OUTPUTS, threads=4)
        np.testing.assert_allclose(by_object, by_array, rtol=1e-14)


def test_a_frequency_needs_the_sets_unit(patch):
    with pytest.raises(ValueError, match="frequency_unit="):
        patch.sweep(skrf.Frequency(1, 6, 3, unit="GHz"), ["erf"])
    # unit= gives the factor from hertz for this call, as it always did.
    assert patch.sweep(skrf.Frequency(1000, 6000, 2, unit="MHz"), ["erf"],
                       unit=1e9)[0].tolist() == [[4.52], [4.31]]
    patch.frequency_unit = "GHz"
    with pytest.raises(ValueError, match="disagree"):
        patch.sweep(skrf.Frequency(1, 6, 3, unit="GHz"), ["erf"], unit=1e6)
    assert patch.sweep(skrf.Frequency(1, 6, 2, unit="GHz"), ["erf"])[0].tolist() == [[4.52],
                                                                                    [4.31]]


def test_tables_travel_with_a_set_saved_elsewhere(patch, tmp_path):
    # The copy reads patch.fr0 from beside the set's file, wherever that is.
    values, _ = patch.sweep([1.0], ["erf"])
    assert values[0, 0] == 4.52
    (tmp_path / "elsewhere").mkdir()
    patch.save_as(tmp_path / "elsewhere" / "p.sym")
    with pytest.warns(rfsym.RfsymWarning) as w:  # no p.fr0 there: the table counts as 0
        result = patch.sweep([1.0, 2.0], ["erf"])
    assert w[0].message.code == 101 and "2 of 2 points" in str(w[0].message)
    assert result.warnings == 2 and (result.values == 0.0).all()


def wide_set(count):
    """A set of ``count`` symbols, each the one before plus one."""
    s = rfsym.new()
    s.define("x0", "FREQ()")
    for i in range(1, count):
        s.define(f"x{i}", f"x{i - 1}+1")
    return s


@pytest.mark.parametrize("points,symbols,max_result,refused", [
    (10, None, 10 * 14 * 8, False),          # exactly the limit: every symbol
    (10, None, 10 * 14 * 8 - 1, True),       # one byte over
    (0, None, 0, False),                     # nothing to return
    (10, "all", 8, False),                   # an explicit list is never refused
    (10, ["erf"], 8, False),
])
def test_every_symbol_is_refused_past_max_result(patch, points, symbols, max_result, refused):
    freqs = np.linspace(1.0, 6.0, points)
    wanted = patch.keys() if symbols == "all" else symbols
    assert len(patch) == 14
    if refused:
        with pytest.raises(ValueError, match=r"14 symbols at 10 points.*symbols="):
            patch.sweep(freqs, wanted, max_result=max_result)
    else:
        values, names = patch.sweep(freqs, wanted, max_result=max_result)
        assert values.shape == (points, len(names))
        assert names == (patch.keys() if wanted is None else wanted)


def test_every_symbol_refused_at_the_default_limit_before_any_work():
    """2,000 symbols at 67,109 points are one value over 1 GiB: refused
    before the sweep runs, and the same points with named symbols run."""
    s = wide_set(2000)
    freqs = np.linspace(1.0, 2.0, (1 << 30) // (2000 * 8) + 1)
    with pytest.raises(ValueError, match=r"2,000 symbols at 67,109 points\) would return "
                                         r"1,073,744,000 bytes.*symbols="):
        s.sweep(freqs)
    import rfsym.dask
    with pytest.raises(ValueError, match="symbols="):
        rfsym.dask.sweep(None, s, freqs)   # refused before the client is used
    values, names = s.sweep(freqs[:3])
    assert values[:, -1].tolist() == (freqs[:3] + 1999).tolist()
    values, names = s.sweep(freqs, ["x1999"], threads=4)
    assert names == ["x1999"] and values[-1, 0] == 2001.0


@pytest.mark.parametrize("bad,error,message", [(-1, ValueError, "max_result is 0 or more"),
                                               (1.5, TypeError, "integer")])
def test_max_result_is_a_byte_count(patch, bad, error, message):
    with pytest.raises(error, match=message):
        patch.sweep([1.0], max_result=bad)

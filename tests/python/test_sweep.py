"""Sweeps: against a loop of single-point recalculations, across thread
counts, with failing points and frequency objects."""
import numpy as np
import pytest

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


class FakeFrequency:
    """What the sweep reads of an skrf.Frequency: f in Hz and the multiplier."""
    def __init__(self, ghz):
        self.f = np.asarray(ghz) * 1e9
        self.multiplier = 1e9


def test_frequency_objects_with_a_unit_factor(patch):
    by_array, _ = patch.sweep(FREQS, ["erf"])
    by_object, _ = patch.sweep(FakeFrequency(FREQS), ["erf"])
    in_mhz, _ = patch.sweep(FREQS * 1000, ["erf"], unit=1000)
    np.testing.assert_array_equal(by_array, by_object)
    np.testing.assert_array_equal(by_array, in_mhz)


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

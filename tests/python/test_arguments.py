"""Every public argument is checked, with the exception Python's and NumPy's
own functions raise for the same fault; nothing reaches the engine cut or
converted."""
import inspect
import re

import numpy as np
import pytest

import rfsym
import rfsym.dask

NAN, INF = float("nan"), float("inf")


@pytest.mark.parametrize("call,error", [
    # A NUL would end the C string: the engine would see "er".
    (lambda s, d: s["er\x00x"], ValueError),
    (lambda s, d: s.__setitem__("er\x00x", 1.0), ValueError),
    (lambda s, d: s.__delitem__("er\x00x"), ValueError),
    (lambda s, d: s.define("er\x00x", "1"), ValueError),
    (lambda s, d: s.define("x", "1\x00+er"), ValueError),
    (lambda s, d: s.expression("er\x00x"), ValueError),
    (lambda s, d: s.dependants("h\x00"), ValueError),
    (lambda s, d: s.evaluate("er\x00+1"), ValueError),
    (lambda s, d: s.evaluate("x", **{"x\x00y": 1.0}), ValueError),
    (lambda s, d: s.save_as(d / "er\x00x"), ValueError),
    (lambda s, d: s.engine.open(d / "p\x00.sym"), ValueError),
    (lambda s, d: s.sweep([1.0], ["erf\x00"]), ValueError),
    (lambda s, d: s.define(1, "1"), TypeError),
    # Frequencies, factors and counts that are not finite or not whole.
    (lambda s, d: s.engine.open(d / "patch.sym", frequency=NAN), ValueError),
    (lambda s, d: setattr(s, "frequency", INF), ValueError),
    (lambda s, d: s.sweep([1.0, NAN], ["erf"]), ValueError),
    (lambda s, d: s.sweep([INF], ["erf"]), ValueError),
    (lambda s, d: s.sweep([1.0], ["erf"], unit=NAN), ValueError),
    (lambda s, d: s.sweep([1.0], ["erf"], unit=0), ValueError),
    (lambda s, d: s.sweep([1.0], ["erf"], unit=INF), ValueError),
    (lambda s, d: s.evaluate("x", x=NAN), ValueError),
    (lambda s, d: s.monte_carlo(NAN, {"er": rfsym.normal(4.4, 0.1)}, ["L"]), TypeError),
    (lambda s, d: s.monte_carlo(INF, {"er": rfsym.normal(4.4, 0.1)}, ["L"]), TypeError),
    (lambda s, d: s.monte_carlo(2.5, {"er": rfsym.normal(4.4, 0.1)}, ["L"]), TypeError),
    (lambda s, d: s.monte_carlo(-1, {"er": rfsym.normal(4.4, 0.1)}, ["L"]), ValueError),
    # Thread counts: none or fewer is a mistake, not one thread.
    (lambda s, d: s.sweep([1.0], ["erf"], threads=0), ValueError),
    (lambda s, d: s.sweep([1.0], ["erf"], threads=-3), ValueError),
    (lambda s, d: s.sweep([1.0], ["erf"], threads=2.0), TypeError),
    (lambda s, d: s.monte_carlo(3, {"er": rfsym.normal(4.4, 0.1)}, ["L"], threads=0),
     ValueError),
    # Unit codes are whole numbers a C int holds, five of them.
    (lambda s, d: setattr(s, "units", np.array([1.5, 2, 3, 4, 5], dtype=np.float32)), TypeError),
    (lambda s, d: setattr(s, "units", [1.0, 2, 3, 4, 5]), TypeError),
    (lambda s, d: setattr(s, "units", [2**31, 2, 3, 4, 5]), OverflowError),
    (lambda s, d: setattr(s, "units", [1, 2, 3, 4]), ValueError),
    # What is varied maps names to distributions.
    (lambda s, d: s.monte_carlo(3, [1, 2], ["L"]), TypeError),
    (lambda s, d: s.monte_carlo(3, ["er"], ["L"]), TypeError),
    # The frequency unit.
    (lambda s, d: setattr(s, "frequency_unit", "THz"), ValueError),
    (lambda s, d: setattr(s, "frequency_unit", "ghz "), ValueError),
    (lambda s, d: setattr(s, "frequency_unit", 0), ValueError),
    (lambda s, d: setattr(s, "frequency_unit", -1e9), ValueError),
    (lambda s, d: setattr(s, "frequency_unit", NAN), ValueError),
    (lambda s, d: setattr(s, "frequency_unit", [1e9]), TypeError),
    (lambda s, d: s.engine.new(frequency_unit="giga"), ValueError),
    (lambda s, d: rfsym.dask.sweep(None, s, [1.0], ["erf"], chunk=2.5), TypeError),
    (lambda s, d: rfsym.dask.monte_carlo(None, s, 2.0, {"er": rfsym.normal(4, 1)}, ["L"]),
     TypeError),
], ids=lambda v: re.sub(r"(,\s*\w+Error\))?,?\s*$", "",
                        inspect.getsource(v).split("d: ", 1)[1].split("\n")[0])
   if callable(v) and not isinstance(v, type) else v.__name__)
def test_a_bad_argument_raises_and_changes_nothing(patch, patch_dir, call, error):
    before = (patch.records(), patch.units, patch.frequency, patch.frequency_unit, patch.path)
    with pytest.raises(error):
        call(patch, patch_dir)
    assert (patch.records(), patch.units, patch.frequency, patch.frequency_unit,
            patch.path) == before
    assert not (patch_dir / "er").exists()


@pytest.mark.parametrize("frequency", [0, -1, NAN, INF])
def test_waveguide_needs_a_frequency_above_zero(frequency):
    with pytest.raises(ValueError, match="above 0|finite"):
        rfsym.waveguide(frequency)


def test_what_stays_accepted(patch):
    patch.units = np.array([1, 2, 3, 4, 5], dtype=np.int16)  # any integer type
    assert patch.units == (1, 2, 3, 4, 5)
    assert "er\x00x" not in patch  # a membership test answers, as for any mapping
    assert patch.sweep([1.0], ["erf"], threads=10**6).values.tolist() == [[4.52]]  # capped
    patch.frequency_unit = 1e9
    assert patch.frequency_unit == 1e9
    patch.frequency_unit = None
    assert patch.frequency_unit is None

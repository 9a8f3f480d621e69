"""Set.solve on a microstrip model against its analytic impedance, goals out
of reach and symbols that fail named; rfsym.tables from Touchstone files
that scikit-rf writes, written and read back through FREQTAB."""
import math
import os

import numpy as np
import pytest
import skrf

import rfsym
import rfsym.tables

MICROSTRIP = """\
h = 1.0
er = 4.4 ; FR-4
W = 3 ; strip width, mm
u = W/h
eeff = (er+1)/2+(er-1)/2/SQRT(1+12/u)
Z0 = 120*PI(1)/(SQRT(eeff)*(u+1.393+0.667*LOG(u+1.444)))
bad = LOG((W-4)*(W-6))
T = bad+W
"""


def z0(w, h=1.0, er=4.4):
    """The Hammerstad-Jensen impedance the model holds (w/h >= 1)."""
    u = w / h
    eeff = (er + 1) / 2 + (er - 1) / 2 / math.sqrt(1 + 12 / u)
    return 120 * math.pi / (math.sqrt(eeff) * (u + 1.393 + 0.667 * math.log(u + 1.444)))


def wheeler_width(z, h=1.0, er=4.4):
    """Wheeler's closed-form synthesis for w/h < 2: within a percent or two."""
    a = z / 60 * math.sqrt((er + 1) / 2) + (er - 1) / (er + 1) * (0.23 + 0.11 / er)
    return h * 8 * math.exp(a) / (math.exp(2 * a) - 2)


@pytest.fixture
def strip(tmp_path):
    path = tmp_path / "strip.sym"
    path.write_text(MICROSTRIP)
    with rfsym.Engine().open(path) as s:
        yield s


def test_solve_finds_the_width_for_fifty_ohms_and_leaves_the_set(strip):
    before = strip.to_dict()
    r = strip.solve({"Z0": 50}, vary={"W": (1, 10)})
    assert isinstance(r, rfsym.Solution)
    assert (r.symbol, r.target, r.goal, r.frequency) == ("W", "Z0", 50.0, 0.0)
    assert z0(r.value) == pytest.approx(50, abs=1e-9)
    assert r.reached == pytest.approx(50, abs=1e-9)
    assert r.value == pytest.approx(wheeler_width(50), rel=0.02)
    assert 2 < r.iterations <= 100
    assert strip.to_dict() == before and strip.expression("W") == "3"

    coarse = strip.solve({"Z0": 50}, vary={"W": (1, 10)}, tol=0.05)
    assert abs(coarse.value - r.value) <= 0.05 and coarse.iterations <= r.iterations


def test_a_solution_converts_to_a_one_row_frame_and_a_dataset_of_scalars(strip):
    r = strip.solve({"Z0": 50}, vary={"W": (1, 10)}, frequency=2.5)
    df = r.to_pandas()
    assert df.shape == (1, len(r._fields)) and list(df.columns) == list(r._fields)
    assert df.iloc[0].tolist() == list(r)  # the very numbers, the names as they are
    assert df["iterations"].dtype.kind == "i" and df["value"].dtype.kind == "f"
    ds = r.to_xarray()
    assert sorted(ds.data_vars) == sorted(r._fields)
    for field, want in r._asdict().items():
        assert ds[field].shape == () and ds[field].item() == want, field


def test_solve_keeps_the_exact_value_with_its_comment(strip):
    r = strip.solve({"Z0": 50}, vary={"W": (1, 10)}, keep=True)
    assert strip["W"] == r.value and float(strip.expression("W")) == r.value
    assert strip.comment("W").strip() == "strip width, mm"
    assert strip["Z0"] == r.reached


def test_solve_at_a_frequency_of_its_own(tmp_path):
    with rfsym.new() as s:
        s.define("f", "FREQ()")
        s.define("L", "10")
        s.define("theta", "f*L")
        r = s.solve({"theta": 50}, vary={"L": (1, 100)}, frequency=2.5)
        assert r.value == pytest.approx(20, abs=1e-12) and r.frequency == 2.5
        assert s.frequency == 0.0 and s["f"] == 0.0


def test_a_goal_out_of_reach_and_a_symbol_that_fails_are_named(strip):
    before = strip.to_dict()
    with pytest.raises(rfsym.SolveError) as e:
        strip.solve({"Z0": 500}, vary={"W": (1, 10)}, keep=True)
    assert e.value.code == 40 and e.value.symbol == "Z0"
    with pytest.raises(rfsym.EvaluationError) as e:
        strip.solve({"T": 8}, vary={"W": (1, 10)}, keep=True)
    assert e.value.code == 23 and e.value.symbol == "bad"
    w = float(e.value.hint.split("=")[1])
    assert e.value.hint.startswith("at W=") and 4 <= w <= 6
    assert strip.to_dict() == before


@pytest.mark.parametrize("goals,vary,kw,error,match", [
    ({"Z0": 50}, {"u": (1, 10)}, {}, rfsym.SolveError, "can not be varied"),
    ({"W": 5}, {"W": (1, 10)}, {}, rfsym.SolveError, "can not be varied"),
    ({"Zx": 50}, {"W": (1, 10)}, {}, rfsym.UndefinedNameError, "Zx"),
    ({"Z0": 50}, {"Wx": (1, 10)}, {}, rfsym.UndefinedNameError, "Wx"),
    ({"Z0": 50, "u": 1}, {"W": (1, 10)}, {}, ValueError, "exactly one"),
    ({"Z0": 50}, {"W": (10, 1)}, {}, ValueError, "lower below upper"),
    ({"Z0": 50}, {"W": 3}, {}, TypeError, "a pair"),
    ({"Z0": float("nan")}, {"W": (1, 10)}, {}, ValueError, "finite"),
    ({"Z0": 50}, {"W": (1, 10)}, {"tol": -1}, ValueError, "tol"),
    ([("Z0", 50)], {"W": (1, 10)}, {}, TypeError, "mapping"),
])
def test_solve_refuses_what_it_cannot_solve(strip, goals, vary, kw, error, match):
    before = strip.to_dict()
    with pytest.raises(error, match=match):
        strip.solve(goals, vary=vary, **kw)
    assert strip.to_dict() == before


def two_port(tmp_path, freqs_ghz, s21):
    """A two-port Touchstone file that scikit-rf writes."""
    f = skrf.Frequency.from_f(freqs_ghz, unit="GHz")
    s = np.zeros((len(freqs_ghz), 2, 2), complex)
    s[:, 1, 0] = s21
    s[:, 0, 0] = 0.1
    skrf.Network(frequency=f, s=s, z0=50).write_touchstone(str(tmp_path / "amp"))
    return tmp_path / "amp.s2p"


def test_a_touchstone_file_reads_back_through_freqtab(tmp_path):
    freqs = np.linspace(1, 3, 5)
    s21 = np.array([0.9, 0.8 + 0.1j, 0.5j, -0.3, 0.25 - 0.25j])
    path = two_port(tmp_path, freqs, s21)
    t = rfsym.tables.from_touchstone(path, ["S21", "S21", "S11"], part=["db", "deg", "mag"])
    assert t.names == ("S21_db", "S21_deg", "S11_mag")
    np.testing.assert_allclose(t.frequencies, freqs, rtol=1e-12)
    np.testing.assert_allclose(t.columns[:, 0], 20 * np.log10(np.abs(s21)), rtol=1e-9)
    np.testing.assert_allclose(t.columns[:, 1], np.degrees(np.angle(s21)), rtol=1e-9, atol=1e-9)
    np.testing.assert_allclose(t.columns[:, 2], 0.1, rtol=1e-9)

    t.write(tmp_path / "amp.fr3")
    (tmp_path / "amp.sym").write_text("gain = FREQTAB(3, 1)\nphase = FREQTAB(3, 2)\n")
    with rfsym.Engine().open(tmp_path / "amp.sym") as s:
        for i, f in enumerate(t.frequencies):
            s.frequency = float(f)
            assert (s["gain"], s["phase"]) == (t.columns[i, 0], t.columns[i, 1])

    frame = t.to_pandas()
    assert list(frame.columns) == list(t.names) and frame.index.name == "frequency"
    assert frame["S21_db"].iloc[2] == t.columns[2, 0]
    data = t.to_xarray()
    np.testing.assert_array_equal(data["S11_mag"].values, t.columns[:, 2])
    np.testing.assert_array_equal(data["frequency"].values, t.frequencies)


def test_touchstone_arguments_are_checked(tmp_path):
    path = two_port(tmp_path, [1.0, 2.0], [0.5, 0.5])
    for args, kw, match in [(("S31",), {}, "2 ports"), (("X21",), {}, "S-parameter"),
                            (("S21",), {"part": "phase"}, "part is one of"),
                            (("S21",), {"unit": "furlong"}, "unit is one of"),
                            ((["S21", "S11"],), {"part": ["db", "db", "db"]}, "3 parts")]:
        with pytest.raises(ValueError, match=match):
            rfsym.tables.from_touchstone(path, *args, **kw)
    hz = rfsym.tables.from_touchstone(path, "S21", unit="Hz")
    assert hz.frequencies.tolist() == [1e9, 2e9]


@pytest.mark.parametrize("freqs,columns,match", [
    ([1, 2, 2], [1, 2, 3], "row 3: the frequency 2.0 repeats row 2"),
    ([1, 3, 2], [1, 2, 3], "row 3: .* below 3.0 of row 2"),
    ([-1, 2], [1, 2], "row 1: the frequency -1.0"),
    ([1, float("nan")], [1, 2], "row 2"),
    ([1, 2], [1, float("inf")], "row 2: column 1 is inf"),
    ([1, 2], [[1, 2, 3]], "shape"),
    ([], [], "at least one"),
])
def test_write_refuses_what_the_table_reader_would_misread(tmp_path, freqs, columns, match):
    target = tmp_path / "m.fr1"
    target.write_text("1 2\n")
    with pytest.raises(ValueError, match=match):
        rfsym.tables.write(target, freqs, columns)
    assert target.read_text() == "1 2\n"
    with pytest.raises(ValueError, match="NAME.frN"):
        rfsym.tables.write(tmp_path / "m.txt", [1], [1])


def test_write_keeps_every_digit_and_takes_named_columns(tmp_path):
    tricky = [0.1 + 0.2, 1e-300, 123456789.123456789, -2.5e22]
    rfsym.tables.write(tmp_path / "m.fr2", [0, 1, 2, 3], {"a": tricky, "b": [1, 2, 3, 4]})
    (tmp_path / "m.sym").write_text("a = FREQTAB(2, 1)\nb = FREQTAB(2, 2)\n")
    with rfsym.Engine().open(tmp_path / "m.sym") as s:
        for i, want in enumerate(tricky):
            s.frequency = float(i)
            assert s["a"] == want and s["b"] == i + 1
    assert not [n for n in os.listdir(tmp_path) if "readback" in n]

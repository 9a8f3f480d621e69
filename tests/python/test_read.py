"""What a read of a symbol file keeps and says, and what a value that was
not computed reads: lines that fail only at the reading frequency are kept,
a read warns once, values of a failed recalculation are NaN with a reason,
and a name no symbol bears is answered with what was meant."""
import warnings

import numpy as np
import pytest

import rfsym

HEADER = ">  -1  -1  -1  -1  -1\n"
# ASIN(fc/FREQ()) has no value below fc: the file read at 5 fails on ang.
ASIN = HEADER + "fc=6.557\nang=ASIN(fc/FREQ())\ndeg=ang*180/PI(1)\n"
# The wavelength divides by FREQ(): nothing at 0.
CAVITY = HEADER + "a=22.86\nlam=C0()/1e6/FREQ()\nlamg=lam/SQRT(1-(lam/(2*a))^2)\nk=2*FREQ()\n"


def write(tmp_path, text, name="model.sym"):
    path = tmp_path / name
    path.write_text(text)
    return path


def read_warnings(call):
    """The RfsymWarnings a call gives, and its result."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call()
    return [w.message for w in caught if isinstance(w.message, rfsym.RfsymWarning)], result


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and a.tobytes() == b.tobytes()


# ---- keeping the lines that fail where the file is read ---------------------

def test_a_line_failing_at_the_reading_frequency_is_kept_and_saved(tmp_path):
    path = write(tmp_path, ASIN)
    caught, s = read_warnings(lambda: rfsym.Engine().open(path, frequency=5))
    with s:
        assert s.keys() == ["fc", "ang", "deg"]
        assert np.isnan(s["ang"]) and np.isnan(s["deg"])
        assert "Argument out of range" in s.reason("ang")
        assert "'ang'" in s.reason("deg")
        assert s.reason("fc") is None
        # One warning for the read, naming both lines.
        assert len(caught) == 1 and isinstance(caught[0], rfsym.ReadWarning)
        assert caught[0].symbols == ["ang", "deg"] and caught[0].frequency == 5
        assert "line 3 'ang'" in str(caught[0]) and "line 4 'deg'" in str(caught[0])
        s.save()
        with rfsym.Engine().open(path, frequency=15) as again:
            assert again.keys() == ["fc", "ang", "deg"]
        s.frequency = 15
        assert s["deg"] == pytest.approx(25.93, abs=0.01) and s.reason("ang") is None


def test_without_keeping_the_read_drops_and_says_so(tmp_path):
    path = write(tmp_path, ASIN)
    caught, s = read_warnings(lambda: rfsym.Engine().open(path, frequency=5,
                                                           keep_failing=False))
    with s:
        assert s.keys() == ["fc"]
        assert len(caught) == 1 and "2 lines dropped" in str(caught[0])
        with pytest.raises(rfsym.UndefinedNameError) as e:
            s["deg"]
        assert "line 4" in str(e.value) and "dropped" in str(e.value)
        # A reload as the set was opened, then one that keeps.
        caught, _ = read_warnings(s.reload)
        assert len(s) == 1 and len(caught) == 1
        caught, _ = read_warnings(lambda: s.reload(keep_failing=True))
        assert len(s) == 3 and caught[0].symbols == ["ang", "deg"]


@pytest.mark.parametrize("opened_at", [5.0, 15.0])
@pytest.mark.parametrize("order", ["up", "down"])
@pytest.mark.parametrize("threads", [1, 3])
def test_sweeps_agree_whatever_the_order_and_the_opening(tmp_path, opened_at, order, threads):
    path = write(tmp_path, ASIN)
    freqs = np.linspace(5, 15, 41)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", rfsym.RfsymWarning)
        with rfsym.Engine().open(path, frequency=15) as reference:
            expected = reference.sweep(freqs)
        with rfsym.Engine().open(path, frequency=opened_at) as s:
            swept = freqs if order == "up" else freqs[::-1]
            got = s.sweep(swept, threads=threads)
    values = got.values if order == "up" else got.values[::-1]
    assert got.names == expected.names == ["fc", "ang", "deg"]
    assert same_bits(values, expected.values)
    below = freqs < 6.557
    assert np.isnan(values[below, 1:]).all() and np.isfinite(values[~below]).all()
    assert got.failed_symbols == {"ang": int(below.sum())}


def test_a_monte_carlo_run_of_a_set_opened_where_a_line_fails(tmp_path):
    path = write(tmp_path, ASIN)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", rfsym.RfsymWarning)
        with rfsym.Engine().open(path, frequency=5) as s:
            r = s.monte_carlo(400, {"fc": rfsym.uniform(4, 6)}, ["deg"], seed=3, threads=2)
    fc = r.inputs["fc"]
    fails = fc / 5 > 1
    assert r.failures == fails.sum() > 0
    assert np.isnan(r["deg"][fails]).all()
    np.testing.assert_allclose(r["deg"][~fails], np.degrees(np.arcsin(fc[~fails] / 5)),
                               rtol=1e-12)


# ---- one warning per read ---------------------------------------------------

TABLE = "1 10\n2 20\n"

READS = [
    # (file, tables beside it, frequency, words the warning holds, its symbols)
    ("erm=FREQTAB(0,1)\n", {}, 1.0, ["line 2 'erm'", "model.fr0", "taken as 0"], ["erm"]),
    ("x=2*-3\ny=1\n", {}, 1.0, ["line 2 'x' dropped", "1 line dropped"], ["x"]),
    ("x=SQTR(4)+1\n", {}, 1.0, ["unknown function SQTR"], ["x"]),
    ("n=-1\nbeta=SQRT(n)\n", {}, 1.0, ["line 3 'beta'", "not a finite number"], ["beta"]),
    ("er=FREQTAB(1,1)\n", {1: TABLE}, 5.0, ["model.fr1", "from 1 to 2", "last row"], []),
    ("er=FREQTAB(1,1)\n", {1: TABLE}, 0.5, ["model.fr1", "first row"], []),
]


@pytest.mark.parametrize("body,tables,frequency,words,symbols", READS)
def test_a_read_warns_once_naming_lines_symbols_and_tables(tmp_path, body, tables,
                                                            frequency, words, symbols):
    path = write(tmp_path, HEADER + body)
    for number, contents in tables.items():
        (tmp_path / f"model.fr{number}").write_text(contents)
    caught, s = read_warnings(lambda: rfsym.Engine().open(path, frequency=frequency))
    s.close()
    assert len(caught) == 1, [str(w) for w in caught]
    for word in words:
        assert word in str(caught[0])
    assert caught[0].symbols == symbols


def test_a_clean_read_says_nothing(tmp_path, patch_dir):
    path = write(tmp_path, HEADER + "er=FREQTAB(1,1)\n")
    (tmp_path / "model.fr1").write_text(TABLE)
    for file, f in [(path, 1.5), (patch_dir / "patch.sym", 2.45)]:
        caught, s = read_warnings(lambda: rfsym.Engine().open(file, frequency=f))
        s.close()
        assert caught == []


def test_the_read_report_line_by_line(tmp_path):
    path = write(tmp_path, HEADER + "; a note\n\nfc=6.557\nang=ASIN(fc/FREQ())\nx=2*-3\n")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", rfsym.RfsymWarning)
        with rfsym.Engine().open(path, frequency=5) as s:
            report = s.read_report()
    got = [(r.line, r.kind, r.outcome, r.code, r.name) for r in report]
    assert got == [(1, "header", "none", 0, ""), (2, "comment", "none", 0, ""),
                   (3, "blank", "none", 0, ""), (4, "definition", "defined", 0, "fc"),
                   (5, "definition", "kept", 23, "ang"), (6, "definition", "dropped", 4, "x")]
    assert report[5].offset == 4 and report[5].reason
    assert rfsym.Engine().new().read_report() == []


# ---- values that were not computed ------------------------------------------

FAILURES = [
    # (model, a good frequency, one where it fails, the failing symbol, the
    #  symbols computed before it)
    (CAVITY, 10.0, 0.0, "lam", ["a"]),
    (ASIN, 15.0, 5.0, "ang", ["fc"]),
]


@pytest.mark.parametrize("text,good,bad,failing,before", FAILURES)
def test_a_failed_recalculation_leaves_nan_with_its_reason(tmp_path, text, good, bad,
                                                            failing, before):
    path = write(tmp_path, text)
    with rfsym.Engine().open(path, frequency=good) as s:
        computed = s.to_dict()
        with pytest.raises(rfsym.Error) as e:
            s.frequency = bad
        assert e.value.symbol == failing and e.value.frequency == bad
        assert f"FREQ {bad:g}" in str(e.value)
        after = [n for n in s.keys() if n not in before]
        for name in before:
            assert s[name] == computed[name] and s.reason(name) is None
        for name in after:
            assert np.isnan(s[name])
            assert repr(failing) in s.reason(name) and f"FREQ {bad:g}" in s.reason(name)
        assert all(np.isnan(r.value) == (r.name in after) for r in s.records())
        assert s.failure is e.value
        s.frequency = good
        assert s.to_dict() == computed and s.failure is None


def test_an_edit_that_recalculates_past_the_failure_clears_it(tmp_path):
    path = write(tmp_path, ASIN.replace("fc=", "unused=1\nfc=", 1))
    with rfsym.Engine().open(path, frequency=15) as s:
        with pytest.raises(rfsym.EvaluationError):
            s.frequency = 5
        with pytest.raises(rfsym.DefinitionError):
            del s["unused"]  # refused: the set would still fail at ang
        assert s["fc"] == 6.557 and np.isnan(s["ang"]) and np.isnan(s["deg"])
        with pytest.raises(rfsym.EvaluationError):
            s.define("deg", "ang*2")  # refused: the set still fails at ang
        assert np.isnan(s["deg"]) and s.failure is not None
        s["fc"] = 4.0  # from the start: every symbol computed again at 5
        assert s.failure is None and s["deg"] == pytest.approx(np.degrees(np.arcsin(0.8)))


# ---- names no symbol bears --------------------------------------------------

@pytest.mark.parametrize("call", [
    lambda s: s["dge"], lambda s: s.expression("dge"), lambda s: s.dependants("dge"),
    lambda s: s.reason("dge"), lambda s: s.__delitem__("dge"), lambda s: s.sweep([15], ["dge"]),
])
def test_an_unknown_name_suggests_the_close_ones(tmp_path, call):
    path = write(tmp_path, ASIN)
    with rfsym.Engine().open(path, frequency=15) as s:
        with pytest.raises(rfsym.UndefinedNameError) as e:
            call(s)
        assert e.value.symbol == "dge" and "did you mean 'deg'" in str(e.value)
        with pytest.raises(KeyError) as e:
            s["FC"]
        assert "did you mean 'fc'" in str(e.value)
        assert s.get("nothing_like_it", 1.5) == 1.5


def test_a_sweep_counts_the_points_beyond_a_tables_rows(tmp_path):
    path = write(tmp_path, HEADER + "er=FREQTAB(1,1)\nx=FREQTAB(9,1)\n")
    (tmp_path / "model.fr1").write_text("1 10\n2 20\n4 40\n")
    freqs = np.array([0.5, 1.0, 3.0, 4.0, 6.0, 9.0])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", rfsym.RfsymWarning)  # the missing table 9
        s = rfsym.Engine().open(path, frequency=2)
    with s:
        caught, r = read_warnings(lambda: s.sweep(freqs))
    assert r.held == {"model.fr1": 3}  # 0.5, 6 and 9 read the end rows
    np.testing.assert_array_equal(r.column("er"), [10, 10, 30, 40, 40, 40])
    assert any("3 of 6 points lie beyond the rows of table model.fr1 (1 to 4)" in str(w)
               for w in caught)

"""The Dask path on a LocalCluster of two worker processes on the loopback
address: the same arrays as the local runs, whatever the chunking."""
import faulthandler

import numpy as np
import pytest

import rfsym
import rfsym.dask

distributed = pytest.importorskip("distributed")

VARY = {"er": rfsym.normal(4.4, 0.05), "h": rfsym.uniform(1.55, 1.65)}


@pytest.fixture(scope="module")
def client():
    # A cluster that hangs must not hang the suite: dump and exit after 240 s.
    faulthandler.dump_traceback_later(240, exit=True)
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       host="127.0.0.1", dashboard_address=None,
                                       silence_logs=40)
    c = distributed.Client(cluster, timeout=60)
    yield c
    c.close()
    cluster.close(timeout=30)
    faulthandler.cancel_dump_traceback_later()


@pytest.mark.parametrize("chunk", [7, 1000])
def test_sweep_equals_the_local_run(client, patch, chunk):
    freqs = np.linspace(1, 6, 51)
    patch["h"] = 1.58  # unsaved: the model travels as its state, not its file
    local, names = patch.sweep(freqs, ["erf", "theta"])
    remote = rfsym.dask.sweep(client, patch, freqs, ["erf", "theta"], chunk=chunk)
    assert remote.names == names
    np.testing.assert_array_equal(remote.values, local)
    assert local[0, 0] == 4.52  # the table came along


@pytest.mark.parametrize("chunk", [333, 100000])
def test_monte_carlo_equals_the_local_run(client, patch, chunk):
    local = patch.monte_carlo(2000, VARY, ["L", "theta"], seed=9, threads=3)
    remote = rfsym.dask.monte_carlo(client, patch, 2000, VARY, ["L", "theta"], seed=9,
                                    chunk=chunk)
    np.testing.assert_array_equal(remote.values, local.values)
    np.testing.assert_array_equal(remote.inputs["h"], local.inputs["h"])
    assert remote.failures == 0


def test_runs_one_after_another_share_nothing(client, patch):
    # The same model scattered again while the last run's copy is released.
    first = [rfsym.dask.monte_carlo(client, patch, 50, VARY, ["L"], seed=4, chunk=10)
             for _ in range(3)]
    for r in first[1:]:
        np.testing.assert_array_equal(r.values, first[0].values)


def test_a_model_from_its_file_and_failures(client, patch_dir):
    model = rfsym.Model.from_file(patch_dir / "patch.sym", frequency=2.45)
    r = rfsym.dask.sweep(client, model, [1.0, 2.45], ["erf", "theta"], chunk=1)
    assert r.values[0, 0] == 4.52 and r.values[1, 1] == pytest.approx(180.0595, rel=1e-6)
    with pytest.raises(rfsym.UndefinedNameError):
        rfsym.dask.sweep(client, model, [1.0], ["nope"])
    failing = rfsym.Model(">  -1  -1  -1  -1  -1\ny=1/(FREQ()-3)\n", frequency=1.0, count=1)
    with pytest.warns(rfsym.RfsymWarning, match="1 of 3 points"):
        r = rfsym.dask.sweep(client, failing, [2.0, 3.0, 4.0], chunk=2)
    assert r.failures == 1 and np.isnan(r.values[1, 0]) and r.values[2, 0] == 1.0


def test_only_the_tables_asked_for_travel(client, patch, patch_dir, opened_tables):
    (patch_dir / "patch.fr7").write_bytes(b"1 5\n9 5\n")  # beside the file, unused so far
    freqs = np.linspace(1, 6, 11)
    local, _ = patch.sweep(freqs, ["erf", "theta"])
    np.testing.assert_array_equal(
        rfsym.dask.sweep(client, patch, freqs, ["erf", "theta"], chunk=4).values, local)
    draws = rfsym.dask.monte_carlo(client, patch, 5, VARY, ["erf"], seed=3, chunk=2)
    assert (draws["erf"] == 4.433).all()  # patch.fr0, read where the model opens
    assert set(opened_tables) == {"patch.fr0"}
    # The table number is an expression: table 7 is asked for above 3 GHz only.
    patch.define("late", "FREQTAB(7*GT(FREQ(),3), 1)")
    remote = rfsym.dask.sweep(client, patch, freqs, ["late"], chunk=4)
    np.testing.assert_array_equal(remote.values, patch.sweep(freqs, ["late"]).values)
    assert remote.values[0, 0] == 4.52 and remote.values[-1, 0] == 5.0
    assert set(opened_tables) == {"patch.fr0", "patch.fr7"}


def test_the_sets_frequency_unit_travels(client, patch_dir):
    skrf = pytest.importorskip("skrf")
    shown = skrf.Frequency(1000, 6000, 11, unit="MHz")
    with rfsym.Engine().open(patch_dir / "patch.sym", frequency=2.45, frequency_unit="GHz") as s:
        local, _ = s.sweep(np.linspace(1, 6, 11), ["erf", "theta"])
        remote = rfsym.dask.sweep(client, s, shown, ["erf", "theta"], chunk=3)
    np.testing.assert_allclose(remote.values, local, rtol=1e-14)
    model = rfsym.dask.as_model(patch_dir / "patch.sym", frequency_unit="GHz")
    by_path = rfsym.dask.sweep(client, model, shown, ["erf"], chunk=5)
    np.testing.assert_array_equal(by_path.values[:, 0], local[:, 0])
    with pytest.raises(ValueError, match="frequency_unit="):
        rfsym.dask.sweep(client, patch_dir / "patch.sym", shown, ["erf"])


def test_a_set_opened_where_a_line_fails_sweeps_as_locally(client, tmp_path):
    # Read at 5, ang has no value: the workers' copies keep it as the set does.
    path = tmp_path / "asin.sym"
    path.write_text(">  -1  -1  -1  -1  -1\nfc=6.557\nang=ASIN(fc/FREQ())\ndeg=ang*180/PI(1)\n")
    freqs = np.linspace(5, 15, 21)
    with pytest.warns(rfsym.RfsymWarning):
        s = rfsym.Engine().open(path, frequency=5)
    with s, pytest.warns(rfsym.RfsymWarning, match="failing at ang"):
        local = s.sweep(freqs)
        remote = rfsym.dask.sweep(client, s, freqs, chunk=4)
    assert remote.names == local.names == ["fc", "ang", "deg"]
    assert remote.values.tobytes() == local.values.tobytes()
    assert remote.failed_symbols == local.failed_symbols == {"ang": 4}


@pytest.mark.parametrize("chunk", [333, 100000])
def test_yield_over_a_band_equals_the_local_run(client, patch, chunk):
    specs = {"theta": (178, 182), "alphad": ("<=", 7.6)}
    vary = {"er": rfsym.tolerance(4.43, "2%", "normal"), "h": rfsym.choice([1.5, 1.6, 1.7])}
    local = patch.yield_analysis(specs, vary, 2000, start=2.44, stop=2.46, points=5, seed=6)
    remote = rfsym.dask.yield_analysis(client, patch, specs, vary, 2000, start=2.44, stop=2.46,
                                       points=5, seed=6, chunk=chunk)
    np.testing.assert_array_equal(remote.values, local.values)
    np.testing.assert_array_equal(remote.failing, local.failing)
    assert (remote.estimate, remote.interval, remote.worst_frequency, remote.pass_fraction) == \
        (local.estimate, local.interval, local.worst_frequency, local.pass_fraction)
    assert 0 < local.passed < 2000
    assert local.values[0, 0, 0] != local.values[0, 4, 0]  # the band's frequencies differ

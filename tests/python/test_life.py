"""A set's slot, the threads of a run and Ctrl-C: what a long session or a
long run needs of the package."""
import gc
import os
import resource
import signal
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import rfsym


def test_collected_sets_give_their_slots_back(patch_dir):
    e = rfsym.Engine()
    for _ in range(600):  # more than the engine's 256 slots, none closed
        s = e.open(patch_dir / "patch.sym", frequency=2.45)
        assert s["f0"] == 2.45
    # Sets in reference cycles go when the collector runs.
    del s
    cycles = [e.new() for _ in range(200)]
    for s in cycles:
        s.me = s
    del cycles, s
    gc.collect()
    kept = [e.new() for _ in range(200)]
    assert all(len(s) == 0 for s in kept)


def test_a_closed_set_collected_later_leaves_the_slot_alone(patch_dir):
    e = rfsym.Engine()
    first = e.open(patch_dir / "patch.sym", frequency=2.45)
    first.close()
    second = e.open(patch_dir / "patch.sym", frequency=2.45)  # may take the freed slot
    del first
    gc.collect()
    e.new()  # the next open closes what was collected
    assert second["f0"] == 2.45 and len(second) == 14


def test_an_engine_without_references_is_freed_with_its_sets(patch_dir):
    e = rfsym.Engine()
    sets = [e.open(patch_dir / "patch.sym") for _ in range(255)]
    e.evaluate("1")  # the scratch set, which refers to the engine
    engine_is_alive = __import__("weakref").ref(e)
    del e, sets
    gc.collect()
    assert engine_is_alive() is None


# The child runs a sweep on more threads than its address space holds
# stacks for; it must answer with a Python exception and live on.
THREAD_LIMIT_CHILD = textwrap.dedent("""
    import resource, sys
    import rfsym
    s = rfsym.new()
    s.define("f", "FREQ()*2")
    def vm():
        with open("/proc/self/status") as f:
            return next(int(l.split()[1]) * 1024 for l in f if l.startswith("VmSize"))
    resource.setrlimit(resource.RLIMIT_AS, (vm() + (96 << 20), resource.RLIM_INFINITY))
    try:
        s.sweep(list(range(400)), ["f"], threads=400)
    except (RuntimeError, MemoryError) as e:
        print(type(e).__name__, e)
    resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY,) * 2)
    values, _ = s.sweep([1.0, 2.0], ["f"], threads=2)
    print("after", values[:, 0].tolist())
""")


def test_threads_that_cannot_start_raise_and_the_interpreter_lives_on():
    child = subprocess.run([sys.executable, "-c", THREAD_LIMIT_CHILD], capture_output=True,
                           text=True, env={**os.environ, "OPENBLAS_NUM_THREADS": "1"})
    assert child.returncode == 0, child.stderr
    assert "could not start thread" in child.stdout and "ask for fewer threads" in child.stdout
    assert child.stdout.splitlines()[-1] == "after [2.0, 4.0]"


def heavy_set():
    """A set whose recalculation is slow: many symbols on FREQ()."""
    s = rfsym.new()
    for i in range(400):
        s.define(f"x{i}", f"SQRT(FREQ()+{i})*SIN(FREQ()/{i + 1})")
    return s


def interrupt_soon(delay=0.2):
    pid = os.getpid()
    timer = threading.Timer(delay, os.kill, (pid, signal.SIGINT))
    timer.start()
    return timer


def interrupted(run):
    """The KeyboardInterrupt that a Ctrl-C during run() raises.  On a busy
    machine the signal may come while Python is still setting the run up,
    before the native loop has begun: that interrupt carries no count of the
    points done, and the run is tried again with a later signal."""
    for delay in (0.2, 0.5, 1.0, 2.0):
        timer = interrupt_soon(delay)
        try:
            with pytest.raises(KeyboardInterrupt) as e:
                run()
        finally:
            timer.cancel()
        if getattr(e.value, "__notes__", None):
            return e.value
    pytest.fail("no interrupt reached a running loop")


@pytest.mark.parametrize("threads", [1, 4])
def test_ctrl_c_stops_a_long_sweep(threads):
    s = heavy_set()
    n = 4_000_000  # far more points than the time before the signal covers
    f = np.linspace(1, 6, n)
    e = interrupted(lambda: s.sweep(f, ["x399"], threads=threads))
    note, = e.__notes__
    done = int(note.split("after ")[1].split(" of")[0])
    assert note.endswith(f" of {n} points") and done < n // 10, note
    assert s.sweep([1.0], ["x0"]).values.tolist() == [[1.0 * np.sin(1.0)]]  # usable again


def test_ctrl_c_stops_a_long_monte_carlo_run():
    s = heavy_set()
    s.define("p", "1")
    s.define("y", "p*x399")
    n = 2_000_000
    e = interrupted(lambda: s.monte_carlo(n, {"p": rfsym.normal(1, 0.1)}, ["y"], threads=2))
    note, = e.__notes__
    assert note.endswith(f" of {n} draws") and int(note.split("after ")[1].split(" of")[0]) < n

"""Benchmarks of the Python package on the patch antenna (examples/patch):

1. the Python overhead of a sweep against the same sweep written in C++
   over the handle interface (rfsym_python_bench_sweep);
2. Monte Carlo runs of 10^6 draws on 1..N threads and on a LocalCluster of
   N worker processes;
3. a 3-point sweep of the patch with and without a large table file beside
   it that the model does not use (the sweep must not read it).

    PYTHONPATH=build/release/python python3 python/bench/bench.py build/release [N]

(the sweeps are pinned to the core RFSYM_BENCH_CPU, 2 by default)

Prints markdown tables for docs/performance.md.  Best of several runs each.
"""
import os
import pathlib
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import rfsym
import rfsym.dask

ROOT = pathlib.Path(__file__).resolve().parents[2]
MODEL = ROOT / "examples" / "patch" / "patch.sym"
VARY = {"er": rfsym.normal(4.43, 0.05), "h": rfsym.uniform(1.55, 1.65)}
OUTPUTS = ["L", "theta"]


def best(fn, repeats, clock=time.perf_counter):
    times = []
    for _ in range(repeats):
        t = clock()
        fn()
        times.append(clock() - t)
    return min(times)


def sweep_overhead(build, s, cpu):
    """C++ and Python in alternation, both pinned to one core (the C++
    program inherits the affinity), CPU time, the best of every round."""
    ref = build / "python" / "rfsym_python_bench_sweep"
    everywhere = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {cpu})
    print("| points | C++ (CPU s) | Python `s.sweep` (CPU s) | overhead |")
    print("|---:|---:|---:|---:|")
    for points, repeats in ((1000, 50), (100_000, 5)):
        freqs = np.linspace(1.0, 6.0, points)
        cpp = py = float("inf")
        for _ in range(4):
            cpp = min(cpp, float(subprocess.run([str(ref), str(MODEL), str(points), str(repeats)],
                                                capture_output=True, text=True,
                                                check=True).stdout))
            py = min(py, best(lambda: s.sweep(freqs), repeats, time.process_time))
        print(f"| {points:,} | {cpp:.4f} | {py:.4f} | {100 * (py / cpp - 1):+.1f} % |")
    os.sched_setaffinity(0, everywhere)


def monte_carlo(s, n, counts):
    print("| run | time (s) | draws/s | speed-up |")
    print("|---|---:|---:|---:|")
    base = None
    for threads in counts:
        t = best(lambda: s.monte_carlo(n, VARY, OUTPUTS, seed=1, threads=threads), 3)
        base = base or t
        print(f"| {threads} thread{'s' if threads > 1 else ''} | {t:.2f} | {n / t:,.0f} | "
              f"{base / t:.2f} |")
    return base


def cluster(s, n, workers, base):
    from distributed import Client, LocalCluster
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                      host="127.0.0.1", dashboard_address=None, silence_logs=40) as c, \
            Client(c) as client:
        chunk = -(-n // (4 * workers))
        run = lambda: rfsym.dask.monte_carlo(client, s, n, VARY, OUTPUTS, seed=1, chunk=chunk)
        run()  # workers import rfsym once
        t = best(run, 3)
    print(f"| LocalCluster, {workers} worker processes (chunk {chunk:,}) | {t:.2f} | "
          f"{n / t:,.0f} | {base / t:.2f} |")


def unused_table(cpu, size=256 << 20, rounds=9):
    """Wall time of a 3-point sweep of the patch, alone and with an unused
    patch.fr7 of ``size`` bytes beside it, in alternation on one pinned core:
    median (min-max) of ``rounds``, and the growth of the peak RSS."""
    everywhere = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {cpu})
    with tempfile.TemporaryDirectory() as d:
        plain, padded = pathlib.Path(d, "plain"), pathlib.Path(d, "padded")
        for directory in (plain, padded):
            directory.mkdir()
            for f in MODEL.parent.iterdir():
                shutil.copy(f, directory / f.name)
        with open(padded / "patch.fr7", "wb") as f:
            f.truncate(size)  # sparse: what matters is whether it is read
        sets = {"none": rfsym.open(plain / "patch.sym", frequency=2.45),
                f"unused patch.fr7 of {size >> 20} MiB": rfsym.open(padded / "patch.sym",
                                                                   frequency=2.45)}
        times = {k: [] for k in sets}
        rss = {}
        for _ in range(rounds):
            for name, s in sets.items():
                before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
                t = time.perf_counter()
                s.sweep([1.0, 2.0, 3.0], ["erf"])
                times[name].append(time.perf_counter() - t)
                grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
                rss[name] = max(rss.get(name, 0), grown)
        print("| other table files beside the set | 3-point sweep, median (min-max) | peak RSS growth |")
        print("|---|---:|---:|")
        for name, t in times.items():
            print(f"| {name} | {statistics.median(t) * 1e3:.2f} ms ({min(t) * 1e3:.2f}-"
                  f"{max(t) * 1e3:.2f}) | {rss[name] / 1024:.0f} MiB |")
        for s in sets.values():
            s.close()
    os.sched_setaffinity(0, everywhere)


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "release")
    n_max = int(sys.argv[2]) if len(sys.argv) > 2 else min(8, os.cpu_count() or 1)
    counts = [t for t in (1, 2, 4, 8, 16) if t <= n_max]
    with rfsym.open(MODEL, frequency=2.45) as s:
        sweep_overhead(build, s, int(os.environ.get("RFSYM_BENCH_CPU", "2")))
        print()
        base = monte_carlo(s, 1_000_000, counts)
        cluster(s, 1_000_000, n_max, base)
    print()
    unused_table(int(os.environ.get("RFSYM_BENCH_CPU", "2")))


if __name__ == "__main__":
    main()

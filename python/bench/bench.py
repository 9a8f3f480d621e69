"""Benchmarks of the Python package on the patch antenna (examples/patch):

1. the Python overhead of a sweep against the same sweep written in C++
   over the handle interface (rfsym_python_bench_sweep);
2. Monte Carlo runs of 10^6 draws on 1..N threads and on a LocalCluster of
   N worker processes.

    PYTHONPATH=build/release/python python3 python/bench/bench.py build/release [N]

(the sweeps are pinned to the core RFSYM_BENCH_CPU, 2 by default)

Prints markdown tables for docs/performance.md.  Best of several runs each.
"""
import os
import pathlib
import subprocess
import sys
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


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "release")
    n_max = int(sys.argv[2]) if len(sys.argv) > 2 else min(8, os.cpu_count() or 1)
    counts = [t for t in (1, 2, 4, 8, 16) if t <= n_max]
    with rfsym.open(MODEL, frequency=2.45) as s:
        sweep_overhead(build, s, int(os.environ.get("RFSYM_BENCH_CPU", "2")))
        print()
        base = monte_carlo(s, 1_000_000, counts)
        cluster(s, 1_000_000, n_max, base)


if __name__ == "__main__":
    main()

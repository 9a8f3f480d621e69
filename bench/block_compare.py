#!/usr/bin/python3
"""Sweeps and Monte Carlo runs of rfsym against the same models in NumPy and
numexpr array code, in one process.

    PYTHONPATH=build/release/python bench/block_compare.py [--cpu 2] [--rounds 5]
        [--points 100000] [--sizes 1000,10000] [--draws 1000000] [--threads N]

The models are those of bench/block_models.py; bench/array_model.py
translates each into array code, and the translation is checked against the
library's values (every symbol, a few frequencies, and a few Monte Carlo
draws) before anything is timed: a disagreement stops the program with
status 1.

Each round times every contender once, in an order that turns from round to
round.  The one-thread contenders run pinned to the core --cpu; rfsym on all
cores runs with the process's whole affinity (--threads threads, the machine's
core count by default).  NumPy keeps each result alive until its next call, as
a program that uses its results does: freed at once, the temporaries' pages go
back to the kernel and the next call pays a page fault for each.  numexpr
runs on one thread, its programs compiled once before the rounds.

The tables give the median of the rounds and the spread (lowest to highest),
wall-clock time, in markdown for docs/performance.md:

1. ns per point x symbol of a sweep, --points points, 3 outputs;
2. ns per point x symbol of a sweep asking for every symbol (the chain of
   10^3 symbols, 10^4 points);
3. ns per sample x symbol of a Monte Carlo run of the patch model, --draws
   samples, 3 varied inputs, 3 outputs;
4. the fixed cost of a sweep call on the largest chain: one point on one
   thread, and one point per thread on all of them.
"""
import argparse
import os
import pathlib
import statistics
import sys
import tempfile
import time

import numpy as np

import rfsym

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import array_model  # noqa: E402
import block_models  # noqa: E402


class Pinning:
    def __init__(self, cpu):
        self.everywhere = os.sched_getaffinity(0)
        self.cpu = cpu

    def one(self):
        os.sched_setaffinity(0, {self.cpu})

    def all(self):
        os.sched_setaffinity(0, self.everywhere)


def rounds(contenders, count, pin):
    """{label: [seconds per round]}; contenders are (label, pinned, fn)."""
    times = {label: [] for label, _, _ in contenders}
    kept = {}
    for r in range(count):
        turn = contenders[r % len(contenders):] + contenders[:r % len(contenders)]
        for label, pinned, fn in turn:
            pin.one() if pinned else pin.all()
            t = time.perf_counter()
            result = fn()
            times[label].append(time.perf_counter() - t)
            kept[label] = result   # the previous result lived through this call
    pin.all()
    return times


def cell(seconds, per):
    ns = [t * 1e9 / per for t in seconds]
    return f"{statistics.median(ns):.3g} ({min(ns):.3g}-{max(ns):.3g})"


def sweep_rows(files, a, pin):
    threads = a.threads
    header = ["rfsym `Set.sweep`, 1 thread", f"rfsym, {threads} threads", "NumPy, 1 thread"]
    if array_model.numexpr is not None:
        header.append("numexpr, 1 thread")
    print(f"| ns per point x symbol, {a.points:,} points, 3 outputs | "
          + " | ".join(header) + " |")
    print("|---|" + "---:|" * len(header))
    f = np.linspace(0.5, 10.0, a.points)
    for label, (path, outputs, s, model) in files.items():
        n = len(s)
        contenders = [
            ("rfsym1", True, lambda: s.sweep(f, outputs, threads=1)),
            ("rfsymN", False, lambda: s.sweep(f, outputs, threads=threads)),
            ("numpy", True, lambda fn=model.numpy_function(outputs): fn(f)),
        ]
        if array_model.numexpr is not None:
            contenders.append(("numexpr", True,
                               lambda fn=model.numexpr_function(outputs): fn(f)))
        times = rounds(contenders, a.rounds, pin)
        cells = [cell(times[c[0]], a.points * n) for c in contenders]
        print(f"| {label.split(',')[0]}, {n:,} symbols | " + " | ".join(cells) + " |")


def every_symbol_row(s, a, pin, outputs):
    f = np.linspace(0.5, 10.0, 10_000)
    n = len(s)
    times = rounds([("all", True, lambda: s.sweep(f, threads=1)),
                    ("three", True, lambda: s.sweep(f, outputs, threads=1))], a.rounds, pin)
    print(f"\n| chain of {n:,} symbols, 10,000 points, 1 thread | every symbol | 3 outputs |")
    print("|---|---:|---:|")
    print(f"| ns per point x symbol | {cell(times['all'], 10_000 * n)} | "
          f"{cell(times['three'], 10_000 * n)} |")


def monte_carlo_row(s, model, a, pin):
    vary = {"er": rfsym.normal(4.43, 0.05), "h": rfsym.uniform(1.55, 1.65),
            "tand": rfsym.uniform(0.015, 0.02)}
    outputs = block_models.PATCH_OUTPUTS
    n = len(s)
    draws = s.monte_carlo(a.draws, vary, outputs, seed=1, threads=1).inputs
    x = [np.ascontiguousarray(draws[v]) for v in block_models.PATCH_VARIED]
    contenders = [
        ("rfsym1", True, lambda: s.monte_carlo(a.draws, vary, outputs, seed=1, threads=1)),
        ("rfsymN", False, lambda: s.monte_carlo(a.draws, vary, outputs, seed=1,
                                                threads=a.threads)),
        ("numpy", True, lambda fn=model.numpy_function(outputs): fn(s.frequency, *x)),
    ]
    if array_model.numexpr is not None:
        contenders.append(("numexpr", True, lambda fn=model.numexpr_function(outputs):
                           fn(s.frequency, *x)))
    times = rounds(contenders, a.rounds, pin)
    heads = ["rfsym, 1 thread", f"rfsym, {a.threads} threads", "NumPy, 1 thread"]
    if array_model.numexpr is not None:
        heads.append("numexpr, 1 thread")
    print(f"\n| Monte Carlo, patch ({n} symbols), {a.draws:,} samples, 3 varied inputs, "
          f"ns per sample x symbol | " + " | ".join(heads) + " |")
    print("|---|" + "---:|" * len(heads))
    print("| | " + " | ".join(cell(times[c[0]], a.draws * n) for c in contenders) + " |")


def fixed_cost_row(s, outputs, a, pin):
    one = np.array([1.0])
    per_thread = np.linspace(1.0, 2.0, a.threads)
    times = rounds([("one", True, lambda: s.sweep(one, outputs, threads=1)),
                    ("all", False, lambda: s.sweep(per_thread, outputs, threads=a.threads))],
                   a.rounds, pin)
    print(f"\n| fixed cost of a sweep call, {len(s):,} symbols, ms | 1 point, 1 thread | "
          f"{a.threads} points, {a.threads} threads |")
    print("|---|---:|---:|")
    ms = {k: [t * 1e3 for t in v] for k, v in times.items()}
    print("| | " + " | ".join(f"{statistics.median(v):.3g} ({min(v):.3g}-{max(v):.3g})"
                              for v in (ms["one"], ms["all"])) + " |")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--cpu", type=int, default=int(os.environ.get("RFSYM_BENCH_CPU", "2")))
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--points", type=int, default=100_000)
    p.add_argument("--sizes", default="1000,10000")
    p.add_argument("--draws", type=int, default=1_000_000)
    p.add_argument("--threads", type=int, default=os.cpu_count())
    a = p.parse_args()
    if array_model.numexpr is not None:
        array_model.numexpr.set_num_threads(1)
    pin = Pinning(a.cpu)
    print(f"load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    with tempfile.TemporaryDirectory() as tmp:
        paths = block_models.write(tmp, [int(x) for x in a.sizes.split(",")])
        files = {}
        check_at = np.array([0.5, 1.0, 2.45, 6.0, 10.0])
        for label, path in [("patch", paths.pop("patch16"))] + \
                [(f"chain, {k[6:]}", v) for k, v in paths.items()]:
            s = rfsym.open(path, frequency=2.45 if label == "patch" else 1.0)
            model = array_model.ArrayModel(s.records())
            try:
                array_model.check(s, check_at, model)
            except AssertionError as e:
                print(f"{label}: {e}", file=sys.stderr)
                return 1
            outputs = block_models.PATCH_OUTPUTS if label == "patch" else \
                block_models.chain_outputs(len(s))
            files[label] = (path, outputs, s, model)
        patch = files["patch"][2]
        mc_model = array_model.ArrayModel(patch.records(), block_models.PATCH_VARIED)
        rng = np.random.default_rng(3)
        sample = np.column_stack([rng.normal(4.43, 0.05, 4), rng.uniform(1.55, 1.65, 4),
                                  rng.uniform(0.015, 0.02, 4)])
        try:
            array_model.check_draws(patch, block_models.PATCH_VARIED, sample,
                                    block_models.PATCH_OUTPUTS, mc_model)
        except AssertionError as e:
            print(f"patch: {e}", file=sys.stderr)
            return 1
        print("translations agree with the library\n")
        sweep_rows(files, a, pin)
        smallest = next(v for k, v in files.items() if k.startswith("chain"))
        every_symbol_row(smallest[2], a, pin, smallest[1])
        monte_carlo_row(patch, mc_model, a, pin)
        largest = list(files.values())[-1]
        fixed_cost_row(largest[2], largest[1], a, pin)
        for _, _, s, _ in files.values():
            s.close()
    print(f"\nload average after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The cost of check's name suggestions as a model grows.

Every line of the model defines a long name from another long name that no
line defines, all of one length and alike but for their last characters: the
case where each undefined name is compared with every name of the model.
show reads the same models and suggests nothing, for scale.

    bench/check_names.py [--tool PATH ...] [--lines 50,100,200] [--length 480]
                         [--runs 7] [--cpu 2]

Each --tool is measured in turn within one round, the rounds repeated --runs
times, pinned to one core with taskset; the table gives the median wall time
of each tool, model size and command, with the spread (lowest to highest).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def model(lines: int, length: int) -> str:
    stem = "w" * (length - 6)
    rows = [f"{stem}n{i:05d}={stem}m{i:05d}+1" for i in range(lines)]
    return "\n".join(rows) + "\n"


def run_once(command: list[str], cpu: int) -> float:
    pinned = ["taskset", "-c", str(cpu)] + command if shutil.which("taskset") else command
    start = time.perf_counter()
    subprocess.run(pinned, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main() -> None:
    here = os.path.dirname(os.path.abspath(__file__))
    default_tool = os.path.join(here, "..", "build", "release", "tools", "rfsym", "rfsym")
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--tool", action="append", help="the rfsym tool to measure (repeatable)")
    p.add_argument("--lines", default="50,100,200")
    p.add_argument("--length", type=int, default=480)
    p.add_argument("--runs", type=int, default=7)
    p.add_argument("--cpu", type=int, default=int(os.environ.get("RFSYM_BENCH_CPU", "2")))
    a = p.parse_args()
    tools = a.tool or [default_tool]
    sizes = [int(n) for n in a.lines.split(",")]
    with tempfile.TemporaryDirectory() as d:
        files = {}
        for n in sizes:
            files[n] = os.path.join(d, f"m{n}.sym")
            with open(files[n], "w", encoding="ascii") as f:
                f.write(model(n, a.length))
        times = {(t, n, c): [] for t in tools for n in sizes for c in ("check", "show")}
        for _ in range(a.runs):
            for n in sizes:
                for c in ("check", "show"):
                    for t in tools:  # the contenders alternate within a round
                        times[(t, n, c)].append(run_once([t, c, files[n]], a.cpu))
    print(f"{a.length}-character names, {a.runs} runs, CPU {a.cpu}: median seconds (low-high)")
    for t in tools:
        print(t)
        for n in sizes:
            cells = []
            for c in ("check", "show"):
                s = times[(t, n, c)]
                cells.append(f"{c} {statistics.median(s):8.3f} ({min(s):.3f}-{max(s):.3f})")
            print(f"  {n:5d} lines  " + "   ".join(cells))


if __name__ == "__main__":
    main()

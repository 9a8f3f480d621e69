"""Functions of your own in a model: register one, use it in a set, sweep
the set over frequency, and see what a failure looks like.

    python3 functions.py
"""
import math
import sys
import warnings

import numpy as np

import rfsym


def db(p):
    """A power ratio in dB; a ratio that is not positive has none."""
    if p <= 0:
        raise ValueError(f"p must be > 0, not {p}")
    return 10 * math.log10(p)


def main() -> int:
    engine = rfsym.Engine()
    engine.define_function("DB", db, pure=True)
    engine.use_functions("rf")  # SQR, DB20, the line formulas, ...
    s = engine.new()
    s.define("len", "0.3")
    s.define("ratio", "POW10(-0.02*FREQ()*len)")
    s.define("loss_db", "-DB(ratio)")
    s.define("power", "SQR(ratio)")
    r = s.sweep(np.linspace(2, 8, 4), ["loss_db", "power"], threads=2)
    for f, (loss, power) in zip(r.freqs, r.values):
        print(f"loss at {f:.0f} GHz: {loss:.4f} dB, power ratio {power:.4f}")
    try:
        s.evaluate("DB(1-ratio*2)")
    except ValueError as e:  # the function's own exception, with its traceback
        print(f"DB(1-ratio*2) raised {type(e).__name__}: {e}")
    try:
        s.evaluate("DB(1, 2)")
    except rfsym.EvaluationError as e:
        print(f"DB(1, 2) failed: {e}")
    engine.remove_function("DB")
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        value = s.define("after", "1+DB(10)")  # an unknown function again: 0, with a warning
    print(f"after removal 1+DB(10) = {value:g}: {seen[0].message}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Goal seeking on a set: the value of one symbol that brings another to a
goal, found by the engine (rfsym_solveSymbol) between two bounds."""
from __future__ import annotations

import math
from typing import NamedTuple

from . import _args
from . import _errors
from . import _native

_OK = 0


class Solution(NamedTuple):
    """What ``Set.solve`` found: the varied symbol and its ``value``, the
    trial values the engine took (``iterations``), the target symbol, its
    ``goal`` and the value it ``reached`` at ``value``, and the frequency
    the set was solved at."""
    symbol: str
    value: float
    iterations: int
    target: str
    goal: float
    reached: float
    frequency: float

    def to_pandas(self):
        """The solution as a one-row DataFrame, a column per field."""
        import pandas
        return pandas.DataFrame([tuple(self)], columns=list(self._fields))

    def to_xarray(self):
        """The solution as an xarray Dataset of scalars, a variable per
        field (the names as strings)."""
        import xarray
        return xarray.Dataset({k: ((), v) for k, v in self._asdict().items()})


def _single(mapping, what: str):
    """The one (key, value) of a mapping that must hold exactly one."""
    try:
        items = list(mapping.items())
    except AttributeError:
        raise TypeError(f"{what} is a mapping of one symbol name, not "
                        f"{type(mapping).__name__}") from None
    if len(items) != 1:
        raise ValueError(f"{what} names exactly one symbol, not {len(items)}")
    return items[0]


def _bounds(value, name: str) -> tuple[float, float]:
    try:
        lower, upper = value
    except (TypeError, ValueError):
        raise TypeError(f"the bounds of {name!r} are a pair (lower, upper), not {value!r}") from None
    lower = _args.real(lower, f"lower bound of {name!r}")
    upper = _args.real(upper, f"upper bound of {name!r}")
    if not (math.isfinite(lower) and math.isfinite(upper) and lower < upper):
        raise ValueError(f"the bounds of {name!r} must be finite with lower below upper, "
                         f"not ({lower!r}, {upper!r})")
    return lower, upper


def solve(s, goals, vary, frequency=None, tol=None, keep=False) -> Solution:
    """The body of ``Set.solve``."""
    target, goal = _single(goals, "goals")
    varied, bounds = _single(vary, "vary")
    _args.text(target)
    _args.text(varied)
    goal = _args.real(goal, f"goal of {target!r}")
    if not math.isfinite(goal):
        raise ValueError(f"the goal of {target!r} must be a finite number, not {goal!r}")
    lower, upper = _bounds(bounds, varied)
    tolerance = 0.0 if tol is None else _args.real(tol, "tol")
    if not (tolerance >= 0.0 and math.isfinite(tolerance)):
        raise ValueError(f"tol must be 0 or more, not {tolerance!r}")
    at = s._frequency if frequency is None else _args.real(frequency, "frequency")
    engine = s._engine
    with engine._lock:
        native = s._native()
        native.frequency = at
        native.last_error()
        status, value, iterations, reached = native.solve(
            s._index, target, goal, varied, lower, upper, tolerance,
            _native.SOLVE_KEEP if keep else 0)
        native.frequency = s._frequency
        if status != _OK:
            code, message = native.last_error()
            if status == 30:
                raise s._unknown(varied if target in s else target)
            hint = ""
            if iterations and code not in (40, 41):  # a symbol failed at a trial value
                hint = f"at {varied}={value!r}"
            elif code == 41:
                hint = f"the bracket closed on {varied}={value!r}"
            where = engine._where(code, {"symbol": varied, "frequency": at, "hint": hint})
            raise _errors.error_for(code or status, message, **where)
        native.last_error()
        if keep:
            s.recalculate()  # at the set's own frequency, naming any symbol that fails there
    return Solution(varied, value, iterations, target, goal, reached, at)

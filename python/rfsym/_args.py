"""The checks of the package's arguments, with the exceptions Python's own
functions raise for the same faults: TypeError for a value of the wrong
kind, ValueError for a value of the right kind out of its range (a NUL in a
text the engine reads as a C string, a frequency that is not a finite
number), OverflowError for an integer a C int cannot hold."""
from __future__ import annotations

import math
import operator
import os

from . import _native

# The most threads a sweep or Monte Carlo run uses; more are taken as this.
MAX_THREADS = _native.MAX_THREADS

# The frequency units a set's FREQ() may be written in, as factors to hertz.
FREQUENCY_UNITS = {"Hz": 1.0, "kHz": 1e3, "MHz": 1e6, "GHz": 1e9}

_INT_MIN, _INT_MAX = -2**31, 2**31 - 1


def text(value, what: str = "name") -> str:
    """A name or an expression: a str without NUL (the engine would stop
    reading at it)."""
    if not isinstance(value, str):
        raise TypeError(f"the {what} is a str, not {type(value).__name__}")
    if "\0" in value:
        raise ValueError(f"the {what} {value!r} holds a NUL character")
    return value


def path(value):
    """A file's path (str, bytes or os.PathLike) without NUL."""
    p = os.fspath(value)
    if ("\0" if isinstance(p, str) else b"\0") in p:
        raise ValueError(f"the path {p!r} holds a NUL character")
    return p


def real(value, what: str) -> float:
    """A finite number."""
    f = float(value)
    if not math.isfinite(f):
        raise ValueError(f"the {what} is not a finite number: {value!r}")
    return f


def positive(value, what: str) -> float:
    """A finite number above 0."""
    f = real(value, what)
    if not f > 0:
        raise ValueError(f"the {what} is above 0, not {value!r}")
    return f


def count(value, what: str) -> int:
    """An int of 0 or more (a float, even 3.0, is refused as NumPy does)."""
    n = operator.index(value)
    if n < 0:
        raise ValueError(f"the {what} is 0 or more, not {n}")
    return n


def c_int(value, what: str) -> int:
    """An int that a C int holds."""
    n = operator.index(value)
    if not _INT_MIN <= n <= _INT_MAX:
        raise OverflowError(f"the {what} {n} does not fit a C int")
    return n


def threads(value) -> int:
    """A thread count: 1 or more, at most MAX_THREADS (more are taken as
    MAX_THREADS)."""
    n = operator.index(value)
    if n < 1:
        raise ValueError(f"threads is 1 or more, not {n}")
    return min(n, MAX_THREADS)


def frequency_unit(value) -> float | None:
    """A set's frequency unit as a factor to hertz: None (not known), one of
    "Hz", "kHz", "MHz", "GHz", or the factor itself."""
    if value is None:
        return None
    if isinstance(value, str):
        try:
            return FREQUENCY_UNITS[value]
        except KeyError:
            raise ValueError(f"frequency_unit is one of {', '.join(FREQUENCY_UNITS)} or a "
                             f"factor to hertz, not {value!r}") from None
    if isinstance(value, bool) or not isinstance(value, (int, float)) and \
            not hasattr(value, "__float__"):
        raise TypeError("frequency_unit is a unit name or a factor to hertz, not "
                        f"{type(value).__name__}")
    return positive(value, "frequency unit")

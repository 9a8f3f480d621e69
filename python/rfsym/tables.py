"""Frequency tables (``NAME.frN``, read by ``FREQTAB(N, c)``) from measured
data: Touchstone files through scikit-rf, and columns from anywhere.

    import rfsym.tables
    t = rfsym.tables.from_touchstone("amp.s2p", "S21", part="db")
    t.write("amp.fr3")                      # FREQTAB(3, 1) is S21 in dB
    rfsym.tables.write("loss.fr1", freqs, {"tand": tand, "er": er})

Only what the engine's table reader reads back as the very numbers is
written: frequencies 0 or more that rise strictly, finite values, one row a
line with the shortest digits that give each number back.  The file is
written through the library's save and read back through the engine,
value by value; anything else is refused naming its line.
"""
from __future__ import annotations

import math
import os
import re
import warnings
from typing import NamedTuple, Sequence

import numpy as np

from . import _args
from . import _native

_TABLE_NAME = re.compile(r"\.fr([0-9]+)$")
_PARAMETER = re.compile(r"^[Ss](?:([1-9])([1-9])|\(?([1-9][0-9]*),([1-9][0-9]*)\)?)$")
_PARTS = {"db": "s_db", "mag": "s_mag", "deg": "s_deg", "rad": "s_rad", "re": "s_re", "im": "s_im"}
_UNITS = {"Hz": 1.0, "kHz": 1e3, "MHz": 1e6, "GHz": 1e9, "THz": 1e12}


class Table(NamedTuple):
    """A frequency table: ``frequencies`` (n), ``columns`` (n by k) and the
    ``names`` of the k columns; column c of it is ``FREQTAB(N, c)`` once
    written (c from 1)."""
    frequencies: np.ndarray
    columns: np.ndarray
    names: tuple[str, ...]

    def write(self, path: str | os.PathLike) -> None:
        """Writes the table to ``path`` (``NAME.frN``), as ``write`` does."""
        write(path, self.frequencies, self.columns)

    def to_pandas(self):
        """A pandas DataFrame, one row a frequency (the index, "frequency"),
        one column a name."""
        import pandas as pd
        return pd.DataFrame(self.columns, index=pd.Index(self.frequencies, name="frequency"),
                            columns=list(self.names))

    def to_xarray(self):
        """An xarray Dataset, one variable a column, over the "frequency"
        coordinate."""
        import xarray as xr
        return xr.Dataset({name: ("frequency", self.columns[:, i]) for i, name in enumerate(self.names)},
                          coords={"frequency": self.frequencies})


def _ports(parameter: str, count: int) -> tuple[int, int]:
    m = _PARAMETER.match(parameter) if isinstance(parameter, str) else None
    if not m:
        raise ValueError(f"{parameter!r} is no S-parameter name such as 'S21' or 'S(10,1)'")
    to, fro = (int(m.group(1)), int(m.group(2))) if m.group(1) else (int(m.group(3)), int(m.group(4)))
    if to > count or fro > count:
        raise ValueError(f"{parameter!r}: the network has {count} port{'s' if count != 1 else ''}")
    return to - 1, fro - 1


def _listed(value, what: str) -> list[str]:
    items = [value] if isinstance(value, str) else list(value)
    if not items:
        raise ValueError(f"no {what} given")
    return items


def from_touchstone(path: str | os.PathLike, parameters: str | Sequence[str] = "S21", *,
                    part: str | Sequence[str] = "db", unit: str | float = "GHz") -> Table:
    """The columns of a Touchstone file, read by scikit-rf's ``Network``.

    ``parameters`` names one S-parameter ("S21") or several; ``part`` is
    "db", "mag", "deg", "rad", "re" or "im", one for all or one a
    parameter.  The frequencies are given in ``unit`` ("Hz" to "THz", or a
    factor to hertz), the unit the model's FREQ() is in.  Refused (ValueError,
    naming the row) where the table reader would misread the data: repeated
    or falling frequencies, values that are not finite numbers.

    >>> import numpy as np, skrf, tempfile, os, rfsym.tables
    >>> d = tempfile.mkdtemp()
    >>> f = skrf.Frequency(1, 3, 3, unit="GHz")
    >>> s = np.zeros((3, 2, 2), complex); s[:, 1, 0] = [0.5, 0.25, 0.125]
    >>> skrf.Network(frequency=f, s=s, z0=50).write_touchstone(os.path.join(d, "amp"))
    >>> t = rfsym.tables.from_touchstone(os.path.join(d, "amp.s2p"), "S21", part="mag")
    >>> t.frequencies.tolist(), t.columns[:, 0].tolist(), t.names
    ([1.0, 2.0, 3.0], [0.5, 0.25, 0.125], ('S21_mag',))
    """
    import skrf
    path = _args.path(path)
    factor = _UNITS.get(unit) if isinstance(unit, str) else _args.positive(unit, "unit")
    if factor is None:
        raise ValueError(f"unit is one of {', '.join(_UNITS)} or a factor to hertz, not {unit!r}")
    names = _listed(parameters, "parameter")
    parts = _listed(part, "part")
    if len(parts) == 1:
        parts = parts * len(names)
    if len(parts) != len(names):
        raise ValueError(f"{len(parts)} parts for {len(names)} parameters")
    for p in parts:
        if p not in _PARTS:
            raise ValueError(f"part is one of {', '.join(_PARTS)}, not {p!r}")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # scikit-rf's own notes on the file's options
        network = skrf.Network(path)
    count = network.nports
    columns = []
    for name, p in zip(names, parts):
        i, j = _ports(name, count)
        columns.append(np.asarray(getattr(network, _PARTS[p])[:, i, j], dtype=float))
    freqs = np.asarray(network.f, dtype=float) / factor
    table = Table(freqs, np.column_stack(columns), tuple(f"{n.upper()}_{p}" for n, p in zip(names, parts)))
    _check_rows(table.frequencies, table.columns, str(path))
    return table


def _as_columns(freqs, columns) -> tuple[np.ndarray, np.ndarray]:
    f = np.asarray(freqs, dtype=float)
    if f.ndim != 1 or f.size == 0:
        raise ValueError(f"freqs is one row of at least one frequency, not of shape {f.shape}")
    if hasattr(columns, "keys"):  # {name: column}, in the mapping's order
        columns = [columns[k] for k in columns.keys()]
        c = np.column_stack([np.asarray(x, dtype=float).reshape(-1) for x in columns]) if columns \
            else np.empty((f.size, 0))
    else:
        c = np.asarray(columns, dtype=float)
        if c.ndim == 1:
            c = c.reshape(-1, 1)
    if c.ndim != 2 or c.shape[0] != f.size or c.shape[1] == 0:
        raise ValueError(f"columns is {f.size} rows of one or more values, one column, or a mapping "
                         f"of names to columns of {f.size} values, not of shape {c.shape}")
    return f, c


def _check_rows(f: np.ndarray, c: np.ndarray, source: str) -> None:
    """Refuses, naming the row (the table file's line), what the table
    reader would misread."""
    for row in range(f.size):
        line = row + 1
        if not math.isfinite(f[row]) or f[row] < 0:
            raise ValueError(f"{source}: row {line}: the frequency {f[row]!r} is not a number 0 or more")
        if row and f[row] == f[row - 1]:
            raise ValueError(f"{source}: row {line}: the frequency {f[row]!r} repeats row {line - 1}")
        if row and f[row] < f[row - 1]:
            raise ValueError(f"{source}: row {line}: the frequency {f[row]!r} is below {f[row - 1]!r} "
                             f"of row {line - 1}; the rows must be in rising frequency")
        bad = [k + 1 for k in range(c.shape[1]) if not math.isfinite(c[row, k])]
        if bad:
            raise ValueError(f"{source}: row {line}: column {bad[0]} is {c[row, bad[0] - 1]!r}, "
                             "which the table reader cannot read")


def _read_back(path: str, number: int, f: np.ndarray, c: np.ndarray) -> None:
    """Reads the table at ``path`` back through an engine of its own: every
    value at its row's frequency must be the number written."""
    from ._engine import Engine
    base = path[:_TABLE_NAME.search(path).start()]
    name = f"{base}.readback-{os.getpid()}"
    if os.path.lexists(name):
        raise OSError(f"cannot check {path}: {name} is in the way")
    engine = Engine()
    with engine.open(name) as s, warnings.catch_warnings():
        warnings.simplefilter("error")  # a table that fails warns: here it is refused
        for row in range(f.size):
            s.frequency = float(f[row])
            for k in range(-1, c.shape[1]):
                want = f[row] if k < 0 else c[row, k]
                got = s.evaluate(f"FREQTAB({number},{k + 1})")
                if got != want:
                    raise OSError(f"{path}: row {row + 1}, column {k + 1} reads back as {got!r}, "
                                  f"not {want!r}")


def write(path: str | os.PathLike, freqs, columns) -> None:
    """Writes a frequency table: ``path`` is ``NAME.frN`` beside the set
    ``NAME.sym``, ``freqs`` the frequencies, ``columns`` the values: rows by
    columns, one column, or a mapping of names to columns (in its order);
    column c is ``FREQTAB(N, c)``.

    Refused (ValueError, naming the row, which is the file's line) where the
    table reader would misread it: frequencies below 0, repeated or falling,
    values that are not finite.  The file is written through the library's
    save (a new file in the old one's place) and read back through the
    engine, value by value; OSError when either fails.

    >>> import os, tempfile, rfsym, rfsym.tables
    >>> d = tempfile.mkdtemp()
    >>> rfsym.tables.write(os.path.join(d, "m.fr2"), [1, 2], [[10, 0.1], [20, 0.30000000000000004]])
    >>> s = rfsym.open(os.path.join(d, "m.sym"), frequency=2)
    >>> s.evaluate("FREQTAB(2,2)") == 0.1 + 0.2
    True
    """
    target = os.fspath(_args.path(path))
    m = _TABLE_NAME.search(os.path.basename(target))
    if not m:
        raise ValueError(f"{target!r} must be named NAME.frN, as FREQTAB finds table N")
    number = int(m.group(1))
    f, c = _as_columns(freqs, columns)
    _check_rows(f, c, target)
    text = "".join(" ".join(repr(float(x)) for x in (f[r], *c[r])) + "\n" for r in range(f.size))
    saved, reason = _native.write_file_atomic(target, text.encode("ascii"))
    if not saved:
        raise OSError(f"cannot write {target}: {reason}")
    _read_back(target, number, f, c)

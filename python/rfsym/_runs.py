"""Sweeps and Monte Carlo runs over a model, on private engines.

The loops themselves run in the native module without the interpreter lock,
split over ``threads`` engines that each open their own copy of the model;
the split changes nothing in the results.
"""
from __future__ import annotations

from typing import Mapping, Sequence

import numpy as np

from . import _args, _errors, _native, _random
from ._model import Model


class SweepResult(tuple):
    """(values, names): values[i, j] is symbol names[j] at freqs[i].
    Also ``freqs``, ``failures`` (points whose recalculation failed: NaN from
    the failing symbol on, in list order), ``failed_symbols`` ({symbol: points
    it failed at}), ``warnings`` (points that left a warning) and ``held``
    ({table file: points beyond its rows, which read its first or last
    row}, for the tables a set names by number)."""

    def __new__(cls, values, names, freqs, failures, warned, failed_symbols=None, held=None):
        self = super().__new__(cls, (values, names))
        self.values, self.names, self.freqs = values, names, freqs
        self.failures, self.warnings = failures, warned
        self.failed_symbols = dict(failed_symbols or {})
        self.held = dict(held or {})
        return self

    def __getnewargs__(self):
        return (self.values, self.names, self.freqs, self.failures, self.warnings,
                self.failed_symbols, self.held)

    def column(self, name: str) -> np.ndarray:
        """The values of the symbol ``name`` at each frequency.

        Raises
        ------
        ValueError
            The sweep did not give ``name``.
        """
        return self.values[:, self.names.index(name)]

    def _repr_html_(self) -> str:
        """The sweep as a table (a row per frequency), for notebooks."""
        from ._display import sweep_html
        return sweep_html(self)

    def plot(self, symbols=None, *, ax=None, **kwargs):
        """Draws symbols against frequency with matplotlib.

        Parameters
        ----------
        symbols : str or sequence of str, optional
            The symbols drawn (all those of the sweep when None).
        ax : matplotlib.axes.Axes, optional
            The axes to draw on; a new figure's when None.
        **kwargs
            Passed on to ``Axes.plot`` for each line.

        Returns
        -------
        matplotlib.axes.Axes
            The axes, with a line per symbol (points that failed are gaps)
            and a legend.

        Raises
        ------
        ValueError
            A symbol the sweep did not give.
        ImportError
            matplotlib is not installed.

        Examples
        --------
        >>> import rfsym
        >>> s = rfsym.new()
        >>> s.define("lam", "300/(FREQ()+1)")
        300.0
        >>> ax = s.sweep([1.0, 2.0, 5.0]).plot()
        >>> [line.get_label() for line in ax.get_lines()], ax.get_lines()[0].get_ydata().tolist()
        (['lam'], [150.0, 100.0, 50.0])
        """
        names = list(self.names) if symbols is None else (
            [symbols] if isinstance(symbols, str) else list(symbols))
        columns = [self.column(name) for name in names]
        if ax is None:
            import matplotlib.pyplot as plt
            _, ax = plt.subplots()
        for name, y in zip(names, columns):
            ax.plot(self.freqs, y, label=name, **kwargs)
        ax.set_xlabel("FREQ")
        if names:
            ax.legend()
        return ax


class MonteCarloResult(Mapping):
    """The outputs of a Monte Carlo run: result["L"] is an array of n values.

    ``inputs`` holds the drawn values of each varied symbol, ``failures`` the
    number of draws in which the model failed (NaN in every output of such a
    draw), ``seed`` the seed the draws came from.
    """

    def __init__(self, outputs, values, inputs, failures, seed):
        self._outputs = list(outputs)
        self.values = values
        self.inputs = inputs
        self.failures = int(failures)
        self.seed = seed

    def __getitem__(self, name):
        """The n values of the output ``name`` (KeyError: no such output)."""
        try:
            return self.values[:, self._outputs.index(name)]
        except ValueError:
            raise KeyError(name) from None

    def __iter__(self):
        return iter(self._outputs)

    def __len__(self):
        return len(self._outputs)

    @property
    def n(self) -> int:
        """The number of draws."""
        return self.values.shape[0]

    def __repr__(self):
        return (f"<rfsym.MonteCarloResult {self.n} draws of {', '.join(self._outputs)}; "
                f"{self.failures} failed>")

    def _repr_html_(self) -> str:
        """A table of the mean, spread and range of each input and output,
        for notebooks."""
        from ._display import monte_carlo_html
        return monte_carlo_html(self)


def frequencies(freqs, unit: float | None = None,
                frequency_unit: float | None = None) -> np.ndarray:
    """The sweep's frequencies as float64, in the unit FREQ() is written in.

    An object with an ``f`` attribute in hertz (an skrf.Frequency, whatever
    unit it is shown in) is converted into the model's ``frequency_unit``
    (a factor to hertz), or by ``unit`` when the model has none, and refused
    when neither is known; a plain array is in the model's unit already,
    divided by ``unit`` first when given.
    """
    if unit is not None:
        unit = _args.positive(unit, "unit")
    if hasattr(freqs, "f") and not isinstance(freqs, np.ndarray):
        # With a Frequency, `unit` has always been the factor from hertz to
        # the model's unit: it still stands in for a model without one.
        if unit is not None and frequency_unit is not None and unit != frequency_unit:
            raise ValueError(f"unit={unit!r} and the set's frequency_unit {frequency_unit!r} "
                             "disagree about the unit of an skrf.Frequency")
        frequency_unit = frequency_unit if frequency_unit is not None else unit
        if frequency_unit is None:
            raise ValueError(
                "the sweep was given frequencies in hertz, but the set's frequency unit is not "
                "known: open the set with frequency_unit= (\"Hz\", \"kHz\", \"MHz\", \"GHz\" or "
                "a factor to hertz), set s.frequency_unit, or pass an array in the set's unit")
        f = np.asarray(freqs.f, dtype=float) / frequency_unit
    else:
        f = np.asarray(freqs, dtype=float)
        if unit is not None:
            f = f / unit
    if f.ndim != 1:
        raise ValueError("the frequencies form a 1-D array")
    if not np.isfinite(f).all():
        bad = f[~np.isfinite(f)][0]
        raise ValueError(f"the frequencies are finite numbers, not {bad!r}")
    return np.ascontiguousarray(f)


def model_names(path: str, model: Model, engine) -> list[str]:
    """The symbols a written model defines, in list order, read (when the
    model does not list them) by opening it in ``engine``, an Engine."""
    if model.names is not None:
        return list(model.names)
    # Opened as the workers open it (keeping the lines that fail at the
    # model's frequency); its warnings were the set's when it was read.
    with engine._open(path, model.frequency, None, True, report=False) as s:
        return [r.name for r in s.records() if r.name]


def check_names(wanted: Sequence[str], known: Sequence[str]) -> list[str]:
    wanted = [wanted] if isinstance(wanted, str) else list(wanted)
    present = set(known)
    for name in wanted:
        _args.text(name, "symbol name")
        if name not in present:
            raise _errors.unknown_name(name, known, message="the model has no such symbol")
    return wanted


def run_sweep(path: str, model: Model, f: np.ndarray, names: list[str], threads: int):
    """The native sweep of a written model: (values, failures, warned, a
    warning code, {symbol: failures}, [tables asked for but missing])."""
    return _native.sweep(path, model.frequency, model.count, f, names, threads, model.functions)


SWEEP_ALL_LIMIT = 1 << 30
"""The largest result, in bytes, of a sweep asked for no symbols (every
symbol at every point, 8 bytes a value): 1 GiB."""


def refuse_every_symbol(points: int, count: int, max_result) -> None:
    """Refuses a sweep of every symbol whose result would exceed
    ``max_result`` bytes, before anything is allocated."""
    limit = SWEEP_ALL_LIMIT if max_result is None else _args.count(max_result, "max_result")
    size = points * count * 8
    if size > limit:
        raise ValueError(
            f"a sweep of every symbol ({count:,} symbols at {points:,} points) would return "
            f"{size:,} bytes, more than max_result={limit:,}: name the symbols wanted with "
            f"symbols=[...] (symbols=s.keys() asks for every one of them regardless)")


def sweep(model: Model, freqs, symbols=None, *, engine, threads: int = 1, unit=None,
          table_ranges=None, max_result=None) -> SweepResult:
    """``engine`` (an Engine) reads the model's names; ``table_ranges`` ({table file: (first, last)}) are the tables whose
    end rows the points beyond them read, to be counted and reported;
    ``max_result`` bounds a sweep of every symbol (SWEEP_ALL_LIMIT when
    None)."""
    threads = _args.threads(threads)
    f = frequencies(freqs, unit, model.frequency_unit)
    with model.written() as path:
        known = model_names(path, model, engine)
        if symbols is None:
            refuse_every_symbol(len(f), len(known), max_result)
        names = known if symbols is None else check_names(symbols, known)
        values, failed, warned, code, at, _ = run_sweep(path, model, f, names, threads)
    held = points_held(f, table_ranges)
    _report(failed, len(f), "points", warned, code, at, held, table_ranges)
    return SweepResult(values, names, f, failed, warned, at, held)


def points_held(f: np.ndarray, table_ranges) -> dict[str, int]:
    """{table file: the points of f outside its rows}, for those with any."""
    held = {}
    for file, (first, last) in (table_ranges or {}).items():
        outside = int(np.count_nonzero((f < min(first, last)) | (f > max(first, last))))
        if outside:
            held[file] = outside
    return held


def plan(vary) -> tuple[list[str], list]:
    """The varied symbols and their distributions, in the order given."""
    if not isinstance(vary, Mapping):
        raise TypeError("vary maps symbol names to distributions, e.g. "
                        "{\"er\": rfsym.normal(4.4, 0.1)}, not a " + type(vary).__name__)
    names = [_args.text(k, "symbol name") for k in vary]
    dists = [vary[k] for k in names]
    for name, d in zip(names, dists):
        if not hasattr(d, "draw"):
            raise TypeError(f"{name}: use rfsym.normal(...) or rfsym.uniform(...)")
    return names, dists


def run_monte_carlo(path: str, model: Model, varied, x: np.ndarray, outputs, threads: int):
    """The native run of a written model: (values, failures, [tables asked
    for but missing])."""
    return _native.monte_carlo(path, model.frequency, model.count, varied, x, outputs, threads,
                               model.functions)


def monte_carlo(model: Model, n: int, vary, outputs, *, engine, seed=None,
                threads: int = 1) -> MonteCarloResult:
    """``engine`` (an Engine) reads the model's names."""
    n = _args.count(n, "number of draws")
    threads = _args.threads(threads)
    seed = _random.resolve_seed(seed)
    varied, dists = plan(vary)
    x = _random.draws(seed, dists, 0, n)
    with model.written() as path:
        known = model_names(path, model, engine)
        check_names(varied, known)
        outputs = check_names(outputs, known)
        values, failed, _ = run_monte_carlo(path, model, varied, x, outputs, threads)
    _report(failed, n, "draws")
    inputs = {name: x[:, j] for j, name in enumerate(varied)}
    return MonteCarloResult(outputs, values, inputs, failed, seed)


def _report(failed: int, total: int, what: str, warned: int = 0, code: int = 0,
            failed_at=None, held=None, table_ranges=None) -> None:
    """One Python warning for the failures of a run, one for its warnings,
    one for the points beyond the rows of its tables."""
    if held:
        _errors.warn(_errors.RfsymWarning(0, "; ".join(
            f"{count} of {total} {what} lie beyond the rows of table {file} "
            f"({table_ranges[file][0]:g} to {table_ranges[file][1]:g}) and read its end rows"
            for file, count in held.items())))
    if failed:
        at = ", ".join(f"{name or '?'} ({count})" for name, count in (failed_at or {}).items())
        _errors.warn(_errors.RfsymWarning(
            0, f"{failed} of {total} {what} failed to recalculate (NaN)"
               + (f", failing at {at}" if at else "")))
    if warned:
        _errors.warn(_errors.RfsymWarning(
            code, f"{warned} of {total} {what} left a warning (a function or frequency table "
                  "counted as 0)"))

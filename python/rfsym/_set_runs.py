"""Set.sweep and Set.monte_carlo: where the set meets the runs.

The runs (_runs.py) work on a model and an engine they are handed; the set
(_engine.py) knows nothing of them.  This module imports both and gives the
two methods to Set, as its own: help(), the signatures and the examples read
as those of any method of Set.  The package imports it before anything else
can use a set.
"""
from __future__ import annotations

from . import _engine, _runs


def sweep(self, freqs, symbols=None, *, threads: int = 1, unit: float | None = None,
          max_result: int | None = None):
    """The symbols recalculated at each of a list of frequencies.

    The sweep runs on private copies of the set (the set is unchanged),
    in the native module without the interpreter lock.  A point whose
    recalculation fails reads NaN from the failing symbol on and is
    counted in the result's ``failures``; one RfsymWarning sums them up.

    Parameters
    ----------
    freqs : array_like or skrf.Frequency
        The frequencies: a 1-D array in the set's frequency unit, or an
        skrf.Frequency, converted from hertz into the set's
        ``frequency_unit``.
    symbols : sequence of str, optional
        The symbols to give, in this order (a single name is one
        symbol); all of them, in list order, when None.  A sweep of
        every symbol whose result would exceed ``max_result`` bytes is
        refused: name the symbols wanted.
    threads : int, default 1
        The number of engines that share the work (1 to MAX_THREADS);
        the split changes nothing in the values.
    unit : float, optional
        A factor the array of frequencies is divided by first; with an
        skrf.Frequency, the factor from hertz to the set's unit where
        the set has no ``frequency_unit``.
    max_result : int, optional
        The largest result, in bytes (8 a value), that ``symbols=None``
        may give; 1 GiB (``2**30``) when None.  An explicit list of
        symbols is never refused.

    Returns
    -------
    SweepResult
        A (values, names) tuple: ``values[i, j]`` is ``names[j]`` at
        ``freqs[i]``.  Also ``freqs``, ``failures``, ``failed_symbols``
        ({symbol: points it failed at}), ``warnings`` and ``held``
        ({table file: points beyond its rows}); ``column(name)``,
        ``plot()``.

    Raises
    ------
    UndefinedNameError
        A symbol the set does not have.
    ValueError
        Frequencies that are not a 1-D array of finite numbers, an
        skrf.Frequency for a set of no known unit, a bad thread count;
        ``symbols=None`` where every symbol at every point would exceed
        ``max_result`` bytes (checked before anything is allocated).
    SetClosedError
        The set is closed.

    Examples
    --------
    >>> import rfsym
    >>> s = rfsym.new()
    >>> s.frequency = 1.0
    >>> s.define("lam", "300/FREQ() ; wavelength, mm, at FREQ in GHz")
    300.0
    >>> values, names = s.sweep([1.0, 2.0, 3.0], ["lam"])
    >>> names, values[:, 0].tolist()
    (['lam'], [300.0, 150.0, 100.0])
    """
    return _runs.sweep(self.snapshot(), freqs, symbols, engine=_engine.Engine(),
                       threads=threads, unit=unit, table_ranges=self._table_ranges(),
                       max_result=max_result)

def monte_carlo(self, n: int, vary, outputs, *, seed=None, threads: int = 1):
    """The outputs of the set over ``n`` random draws of some of its
    symbols.

    Runs on private copies of the set (the set is unchanged).  A draw in
    which the model fails reads NaN in every output and is counted in
    the result's ``failures``.

    Parameters
    ----------
    n : int
        The number of draws.
    vary : mapping of str to Distribution
        The symbols drawn and what from: ``{"er": rfsym.normal(4.4,
        0.1)}``.
    outputs : sequence of str
        The symbols whose values are kept (a single name is one).
    seed : int, optional
        The seed of the draws (the same seed gives the same draws at any
        thread count); None takes one from the system's entropy, kept
        in the result's ``seed``.
    threads : int, default 1
        The number of engines that share the work (1 to MAX_THREADS).

    Returns
    -------
    MonteCarloResult
        A mapping {output: array of n values}; also ``values`` (n by
        outputs), ``inputs`` ({varied symbol: its draws}), ``failures``,
        ``seed``.

    Raises
    ------
    UndefinedNameError
        A varied symbol or output the set does not have.
    TypeError
        ``vary`` is no mapping of distributions.

    Examples
    --------
    >>> import rfsym
    >>> s = rfsym.new()
    >>> s.define("a", "1")
    1.0
    >>> s.define("b", "2*a")
    2.0
    >>> r = s.monte_carlo(1000, {"a": rfsym.uniform(1, 2)}, ["b"], seed=7)
    >>> r.n, bool(((r["b"] >= 2) & (r["b"] <= 4)).all()), r.failures
    (1000, True, 0)
    """
    return _runs.monte_carlo(self.snapshot(), n, vary, outputs, engine=_engine.Engine(),
                             seed=seed, threads=threads)


for _method in (sweep, monte_carlo):
    _method.__module__ = _engine.Set.__module__
    _method.__qualname__ = f"{_engine.Set.__qualname__}.{_method.__name__}"
    setattr(_engine.Set, _method.__name__, _method)
del _method

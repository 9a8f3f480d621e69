"""Distributions and the draws of a Monte Carlo run.

The draws are a pure function of the seed and the draw index: draw i comes
from block i // BLOCK, whose generator is seeded by (seed, block).  So any
range of draws is the same numbers whether it is made at once, in chunks, on
several threads or on other machines.
"""
from __future__ import annotations

from dataclasses import dataclass

import numpy as np

BLOCK = 1 << 16  # draws per generator stream


class Distribution:
    """What a varied symbol is drawn from: ``draw(rng, size)`` gives ``size``
    values from a numpy.random.Generator."""

    def draw(self, rng: np.random.Generator, size: int) -> np.ndarray:
        """``size`` values drawn with ``rng`` (a numpy.random.Generator)."""
        raise NotImplementedError


@dataclass(frozen=True)
class Normal(Distribution):
    """Normally distributed with ``mean`` and standard deviation ``std``
    (0 or more)."""
    mean: float
    std: float

    def __post_init__(self):
        if not self.std >= 0:
            raise ValueError("the standard deviation must be 0 or more")

    def draw(self, rng, size):
        """``size`` values drawn with ``rng`` (a numpy.random.Generator)."""
        return rng.normal(self.mean, self.std, size)


@dataclass(frozen=True)
class Uniform(Distribution):
    """Uniform between ``low`` and ``high`` (low <= high)."""
    low: float
    high: float

    def __post_init__(self):
        if not self.low <= self.high:
            raise ValueError("uniform needs low <= high")

    def draw(self, rng, size):
        """``size`` values drawn with ``rng`` (a numpy.random.Generator)."""
        return rng.uniform(self.low, self.high, size)


def normal(mean: float, std: float) -> Normal:
    """A normal distribution for a varied symbol of a Monte Carlo run.

    Parameters
    ----------
    mean : float
        The mean.
    std : float
        The standard deviation, 0 or more.

    Returns
    -------
    Normal

    Raises
    ------
    ValueError
        A negative (or NaN) standard deviation.

    Examples
    --------
    >>> import numpy, rfsym
    >>> d = rfsym.normal(4.4, 0.0)
    >>> d.draw(numpy.random.default_rng(1), 3).tolist()
    [4.4, 4.4, 4.4]
    """
    return Normal(float(mean), float(std))


def uniform(low: float, high: float) -> Uniform:
    """A uniform distribution for a varied symbol of a Monte Carlo run.

    Parameters
    ----------
    low, high : float
        The ends of the range, low <= high.

    Returns
    -------
    Uniform

    Raises
    ------
    ValueError
        ``low`` above ``high``.

    Examples
    --------
    >>> import numpy, rfsym
    >>> x = rfsym.uniform(1.0, 2.0).draw(numpy.random.default_rng(1), 1000)
    >>> bool(((1.0 <= x) & (x <= 2.0)).all())
    True
    """
    return Uniform(float(low), float(high))


def resolve_seed(seed) -> int:
    """An int seed for the run; None draws one from the system's entropy."""
    if seed is None:
        return int(np.random.SeedSequence().entropy)
    if isinstance(seed, (int, np.integer)) and seed >= 0:
        return int(seed)
    raise TypeError("the seed is a non-negative int (or None)")


def _block(seed: int, number: int, dists) -> np.ndarray:
    rng = np.random.Generator(np.random.PCG64(np.random.SeedSequence(seed, spawn_key=(number,))))
    return np.column_stack([np.asarray(d.draw(rng, BLOCK), dtype=float) for d in dists])


def draws(seed: int, dists, start: int, stop: int) -> np.ndarray:
    """Draws start..stop-1 as an array of one column per distribution."""
    dists = list(dists)
    out = np.empty((max(stop - start, 0), len(dists)))
    at = start
    while at < stop:
        number, offset = divmod(at, BLOCK)
        take = min(BLOCK - offset, stop - at)
        out[at - start:at - start + take] = _block(seed, number, dists)[offset:offset + take]
        at += take
    return out


@dataclass(frozen=True)
class TruncatedNormal(Distribution):
    """Normal with ``mean`` and ``std`` (above 0), cut to ``low``..``high``
    (either end may be infinite); drawn by the inverse of its CDF, so it
    stays inside even far in a tail."""
    mean: float
    std: float
    low: float
    high: float

    def __post_init__(self):
        if not self.std > 0:
            raise ValueError("the standard deviation of a truncated normal is above 0")
        if not self.low < self.high:
            raise ValueError("a truncated normal needs low < high")

    def draw(self, rng, size):
        """``size`` values drawn with ``rng`` (a numpy.random.Generator)."""
        from scipy import stats
        a, b = (self.low - self.mean) / self.std, (self.high - self.mean) / self.std
        return stats.truncnorm(a, b, loc=self.mean, scale=self.std).rvs(size, random_state=rng)


@dataclass(frozen=True)
class LogNormal(Distribution):
    """Log-normal: the logarithm of the value is normal, centred on the log
    of ``median`` (above 0) with standard deviation ``sigma`` (0 or more)."""
    median: float
    sigma: float

    def __post_init__(self):
        if not self.median > 0:
            raise ValueError("the median of a log-normal is above 0")
        if not self.sigma >= 0:
            raise ValueError("the sigma of a log-normal is 0 or more")

    def draw(self, rng, size):
        """``size`` values drawn with ``rng`` (a numpy.random.Generator)."""
        return rng.lognormal(np.log(self.median), self.sigma, size)


@dataclass(frozen=True)
class Triangular(Distribution):
    """Triangular from ``low`` through its peak ``mode`` to ``high``."""
    low: float
    mode: float
    high: float

    def __post_init__(self):
        if not (self.low <= self.mode <= self.high and self.low < self.high):
            raise ValueError("a triangular distribution needs low <= mode <= high, low < high")

    def draw(self, rng, size):
        """``size`` values drawn with ``rng`` (a numpy.random.Generator)."""
        return rng.triangular(self.low, self.mode, self.high, size)


@dataclass(frozen=True)
class Choice(Distribution):
    """One of ``values`` (standard part values), each with its weight
    (equal weights when ``weights`` is None)."""
    values: tuple
    weights: tuple | None = None

    def __post_init__(self):
        if not self.values:
            raise ValueError("a choice needs at least one value")
        if not all(np.isfinite(self.values)):
            raise ValueError("the values of a choice are finite numbers")
        if self.weights is not None:
            w = np.asarray(self.weights, dtype=float)
            if len(w) != len(self.values):
                raise ValueError(f"a choice of {len(self.values)} values has "
                                 f"{len(self.values)} weights, not {len(w)}")
            if not (np.isfinite(w).all() and (w >= 0).all() and w.sum() > 0):
                raise ValueError("the weights of a choice are 0 or more, not all 0")

    def draw(self, rng, size):
        """``size`` values drawn with ``rng`` (a numpy.random.Generator)."""
        p = None
        if self.weights is not None:
            w = np.asarray(self.weights, dtype=float)
            p = w / w.sum()
        return rng.choice(np.asarray(self.values, dtype=float), size, p=p)


def truncated_normal(mean: float, std: float, low: float = -np.inf,
                     high: float = np.inf) -> TruncatedNormal:
    """A normal distribution cut to a range, for a varied symbol.

    Parameters
    ----------
    mean : float
        The mean of the normal before the cut.
    std : float
        Its standard deviation, above 0.
    low, high : float
        The range the values stay in (low < high; either may be infinite).

    Returns
    -------
    TruncatedNormal

    Raises
    ------
    ValueError
        A standard deviation of 0 or less, or low not below high.

    Examples
    --------
    >>> import numpy, rfsym
    >>> x = rfsym.truncated_normal(4.4, 0.2, 4.3, 4.5).draw(numpy.random.default_rng(1), 1000)
    >>> bool(((4.3 <= x) & (x <= 4.5)).all())
    True
    """
    return TruncatedNormal(float(mean), float(std), float(low), float(high))


def lognormal(median: float, sigma: float) -> LogNormal:
    """A log-normal distribution for a varied symbol.

    Parameters
    ----------
    median : float
        The median, above 0 (the exponential of the log's mean).
    sigma : float
        The standard deviation of the value's natural logarithm, 0 or more.

    Returns
    -------
    LogNormal

    Raises
    ------
    ValueError
        A median of 0 or less, or a negative sigma.

    Examples
    --------
    >>> import numpy, rfsym
    >>> x = rfsym.lognormal(10.0, 0.1).draw(numpy.random.default_rng(1), 10001)
    >>> bool(9.9 < numpy.median(x) < 10.1), bool((x > 0).all())
    (True, True)
    """
    return LogNormal(float(median), float(sigma))


def triangular(low: float, mode: float, high: float) -> Triangular:
    """A triangular distribution for a varied symbol.

    Parameters
    ----------
    low, mode, high : float
        The lowest value, the most likely and the highest
        (low <= mode <= high, low < high).

    Returns
    -------
    Triangular

    Raises
    ------
    ValueError
        The three out of order.

    Examples
    --------
    >>> import numpy, rfsym
    >>> x = rfsym.triangular(1.0, 1.2, 2.0).draw(numpy.random.default_rng(1), 1000)
    >>> bool(((1.0 <= x) & (x <= 2.0)).all())
    True
    """
    return Triangular(float(low), float(mode), float(high))


def choice(values, weights=None) -> Choice:
    """A discrete choice among values, such as a series of standard parts.

    Parameters
    ----------
    values : sequence of float
        The values drawn from.
    weights : sequence of float, optional
        A weight for each value (0 or more; they need not add up to 1);
        equal weights when None.

    Returns
    -------
    Choice

    Raises
    ------
    ValueError
        No values, a value that is not finite, or weights that do not fit.

    Examples
    --------
    >>> import numpy, rfsym
    >>> d = rfsym.choice([1.0, 2.2, 4.7], weights=[0, 1, 1])
    >>> sorted(set(d.draw(numpy.random.default_rng(1), 100).tolist()))
    [2.2, 4.7]
    """
    values = tuple(float(v) for v in values)
    return Choice(values, None if weights is None else tuple(float(w) for w in weights))


def tolerance(nominal: float, tol, kind: str = "uniform", *, sigmas: float = 3.0) -> Distribution:
    """A value within a relative tolerance of its nominal value.

    Parameters
    ----------
    nominal : float
        The nominal value.
    tol : str or float
        The tolerance, as "5%" or as the fraction 0.05 (0 or more): the
        value lies within nominal * (1 -/+ tol).
    kind : {"uniform", "normal"}, default "uniform"
        Uniform over the range, or normal about the nominal value with the
        range at ``sigmas`` standard deviations, cut to the range.
    sigmas : float, default 3.0
        For a normal: the standard deviations from the nominal value to an
        end of the range.

    Returns
    -------
    Distribution
        A Uniform, or a TruncatedNormal (a Normal of spread 0 when the range
        is empty).

    Raises
    ------
    ValueError
        A tolerance that is not a percentage or fraction of 0 or more, or an
        unknown kind.

    Examples
    --------
    >>> import rfsym
    >>> rfsym.tolerance(100.0, "5%")
    Uniform(low=95.0, high=105.0)
    >>> d = rfsym.tolerance(100.0, 0.01, "normal")
    >>> round(d.std, 6), d.low, d.high
    (0.333333, 99.0, 101.0)
    """
    nominal = float(nominal)
    if not np.isfinite(nominal):
        raise ValueError(f"the nominal value is not a finite number: {nominal!r}")
    if isinstance(tol, str):
        text = tol.strip()
        if not text.endswith("%"):
            raise ValueError(f"a tolerance as text is a percentage such as \"5%\", not {tol!r}")
        try:
            fraction = float(text[:-1]) / 100
        except ValueError:
            raise ValueError(f"a tolerance as text is a percentage such as \"5%\", "
                             f"not {tol!r}") from None
    else:
        fraction = float(tol)
    if not (np.isfinite(fraction) and fraction >= 0):
        raise ValueError(f"the tolerance is 0 or more, not {tol!r}")
    half = abs(nominal) * fraction
    low, high = nominal - half, nominal + half
    if kind == "uniform":
        return Uniform(low, high)
    if kind == "normal":
        sigmas = float(sigmas)
        if not (np.isfinite(sigmas) and sigmas > 0):
            raise ValueError(f"sigmas is above 0, not {sigmas!r}")
        if half == 0:
            return Normal(nominal, 0.0)
        return TruncatedNormal(nominal, half / sigmas, low, high)
    raise ValueError(f"the kind of a tolerance is \"uniform\" or \"normal\", not {kind!r}")

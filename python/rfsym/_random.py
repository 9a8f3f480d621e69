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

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
        raise NotImplementedError


@dataclass(frozen=True)
class Normal(Distribution):
    mean: float
    std: float

    def __post_init__(self):
        if not self.std >= 0:
            raise ValueError("the standard deviation must be 0 or more")

    def draw(self, rng, size):
        return rng.normal(self.mean, self.std, size)


@dataclass(frozen=True)
class Uniform(Distribution):
    low: float
    high: float

    def __post_init__(self):
        if not self.low <= self.high:
            raise ValueError("uniform needs low <= high")

    def draw(self, rng, size):
        return rng.uniform(self.low, self.high, size)


def normal(mean: float, std: float) -> Normal:
    """Normally distributed: mean and standard deviation."""
    return Normal(float(mean), float(std))


def uniform(low: float, high: float) -> Uniform:
    """Uniform between low and high."""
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

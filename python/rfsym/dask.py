"""Sweeps and Monte Carlo runs on a dask.distributed cluster.

    from dask.distributed import Client
    client = Client("scheduler:8786")
    values, names = rfsym.dask.sweep(client, s, freqs, ["L", "theta"], chunk=10_000)

The model travels as its text with the contents of its frequency tables, so
workers need none of the host's files; each task writes it into a private
directory and opens it in an engine of its own.  The results are the arrays
the local run gives, whatever the chunking: the draws of a Monte Carlo run
depend only on the seed and the draw index.  The workers import rfsym, so
the package must be installed there.
"""
from __future__ import annotations

import os

import numpy as np

from . import _random, _runs
from ._engine import Set
from ._model import Model

__all__ = ["sweep", "monte_carlo", "as_model"]


def as_model(model) -> Model:
    """A Model from a Model, a Set (its state now) or a symbol file's path."""
    if isinstance(model, Model):
        return model
    if isinstance(model, Set):
        return model.snapshot()
    if isinstance(model, (str, os.PathLike)):
        return Model.from_file(model)
    raise TypeError("the model is an rfsym.Model, an rfsym.Set or a path")


def _chunks(n: int, chunk: int):
    chunk = int(chunk)
    if chunk < 1:
        raise ValueError("the chunk size is 1 or more")
    return [(a, min(a + chunk, n)) for a in range(0, n, chunk)]


def _names(model: Model, wanted, outputs_of_vary=()):
    with model.written() as path:
        known = _runs.model_names(path, model)
    _runs.check_names(list(outputs_of_vary), known)
    return known if wanted is None else _runs.check_names(wanted, known)


def _sweep_task(model: Model, f: np.ndarray, names: list[str]):
    with model.written() as path:
        return _runs.run_sweep(path, model, f, names, 1)


def _monte_carlo_task(model: Model, seed: int, varied, dists, start: int, stop: int, outputs):
    x = _random.draws(seed, dists, start, stop)
    with model.written() as path:
        values, failed = _runs.run_monte_carlo(path, model, varied, x, outputs, 1)
    return values, failed, x


def sweep(client, model, freqs, symbols=None, *, chunk: int = 10_000,
          unit=None) -> _runs.SweepResult:
    """The sweep of ``model`` over ``freqs``, ``chunk`` points per task."""
    model = as_model(model)
    f = _runs.frequencies(freqs, unit)
    names = _names(model, symbols)
    shared = client.scatter(model, broadcast=True, hash=False)
    futures = [client.submit(_sweep_task, shared, f[a:b], names, pure=False)
               for a, b in _chunks(len(f), chunk)]
    parts = client.gather(futures)
    values = (np.vstack([p[0] for p in parts]) if parts else np.empty((0, len(names))))
    failed, warned = sum(p[1] for p in parts), sum(p[2] for p in parts)
    code = max((p[3] for p in parts), default=0)
    at = {}
    for p in parts:
        for name, count in p[4].items():
            at[name] = at.get(name, 0) + count
    _runs._report(failed, len(f), "points", warned, code, at)
    return _runs.SweepResult(values, names, f, failed, warned, at)


def monte_carlo(client, model, n: int, vary, outputs, seed=None, *,
                chunk: int = 100_000) -> _runs.MonteCarloResult:
    """The Monte Carlo run of ``model``, ``chunk`` draws per task; the same
    numbers as Set.monte_carlo with the same seed."""
    model = as_model(model)
    n = int(n)
    seed = _random.resolve_seed(seed)
    varied, dists = _runs.plan(vary)
    outputs = _names(model, outputs, varied)
    shared = client.scatter(model, broadcast=True, hash=False)
    futures = [client.submit(_monte_carlo_task, shared, seed, varied, dists, a, b, outputs,
                             pure=False) for a, b in _chunks(n, chunk)]
    parts = client.gather(futures)
    k = len(varied)
    values = np.vstack([p[0] for p in parts]) if parts else np.empty((0, len(outputs)))
    x = np.vstack([p[2] for p in parts]) if parts else np.empty((0, k))
    failed = sum(p[1] for p in parts)
    _runs._report(failed, n, "draws")
    inputs = {name: x[:, j] for j, name in enumerate(varied)}
    return _runs.MonteCarloResult(outputs, values, inputs, failed, seed)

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

from . import _analysis, _args, _model, _native, _random, _runs
from ._engine import Engine, Set
from ._model import Model

__all__ = ["sweep", "monte_carlo", "yield_analysis", "as_model"]


def as_model(model, *, frequency_unit=None) -> Model:
    """A Model from a Model, a Set (its state now) or a symbol file's path
    (``frequency_unit`` as rfsym.open takes it, for a path)."""
    if isinstance(model, Model):
        return model
    if isinstance(model, Set):
        return model.snapshot()
    if isinstance(model, (str, os.PathLike)):
        return Model.from_file(model, frequency_unit=frequency_unit)
    raise TypeError("the model is an rfsym.Model, an rfsym.Set or a path")


def _chunks(n: int, chunk: int):
    chunk = _args.count(chunk, "chunk size")
    if chunk < 1:
        raise ValueError("the chunk size is 1 or more")
    return [(a, min(a + chunk, n)) for a in range(0, n, chunk)]


def _runs_until_tables_known(model: Model, run):
    """run(model) on the cluster until it asks for no table that the model's
    source has and the model does not carry yet: a table travels only once
    an evaluation has asked for it."""
    available = set(_model.table_files(model.table_source))
    asked: set[int] = set()
    # The tables the model reads where it opens (a recalculation at its own
    # frequency here: the workers do not see what their opening read).
    while available - asked:
        with model.with_tables(asked).written() as path:
            missing = _native.sweep(path, model.frequency, model.count,
                                    np.array([model.frequency]), [], 1)[-1]
        if not (set(missing) & available) - asked:
            break
        asked |= set(missing) & available
    while True:
        # The workers' copy: the tables asked for so far as contents, no
        # path of this machine's.
        travelling = model.with_tables(asked)
        parts = run(travelling)
        missing = {n for p in parts for n in p[-1]} - set(travelling.tables)
        if not missing & available:
            return parts
        asked |= missing & available


def _names(model: Model, wanted, outputs_of_vary=()):
    with model.written() as path:
        known = _runs.model_names(path, model, Engine())
    _runs.check_names(list(outputs_of_vary), known)
    return known if wanted is None else _runs.check_names(wanted, known)


def _sweep_task(model: Model, f: np.ndarray, names: list[str]):
    with model.written() as path:
        return _runs.run_sweep(path, model, f, names, 1)


def _monte_carlo_task(model: Model, seed: int, varied, dists, start: int, stop: int, outputs):
    x = _random.draws(seed, dists, start, stop)
    with model.written() as path:
        values, failed, missing = _runs.run_monte_carlo(path, model, varied, x, outputs, 1)
    return values, failed, x, missing


def sweep(client, model, freqs, symbols=None, *, chunk: int = 10_000,
          unit=None, max_result=None) -> _runs.SweepResult:
    """The sweep of ``model`` over ``freqs``, ``chunk`` points per task (a
    Set's tables are checked for points beyond their rows, and a sweep of
    every symbol bounded by ``max_result`` bytes, as Set.sweep does)."""
    ranges = model._table_ranges() if isinstance(model, Set) else None
    model = as_model(model)
    f = _runs.frequencies(freqs, unit, model.frequency_unit)
    names = _names(model, symbols)
    if symbols is None:
        _runs.refuse_every_symbol(len(f), len(names), max_result)
    chunks = _chunks(len(f), chunk)

    def run(travelling):
        shared = client.scatter(travelling, broadcast=True, hash=False)
        futures = [client.submit(_sweep_task, shared, f[a:b], names, pure=False)
                   for a, b in chunks]
        return client.gather(futures)

    parts = _runs_until_tables_known(model, run)
    values = (np.vstack([p[0] for p in parts]) if parts else np.empty((0, len(names))))
    failed, warned = sum(p[1] for p in parts), sum(p[2] for p in parts)
    code = max((p[3] for p in parts), default=0)
    at = {}
    for p in parts:
        for name, count in p[4].items():
            at[name] = at.get(name, 0) + count
    held = _runs.points_held(f, ranges)
    _runs._report(failed, len(f), "points", warned, code, at, held, ranges)
    return _runs.SweepResult(values, names, f, failed, warned, at, held)


def monte_carlo(client, model, n: int, vary, outputs, seed=None, *,
                chunk: int = 100_000) -> _runs.MonteCarloResult:
    """The Monte Carlo run of ``model``, ``chunk`` draws per task; the same
    numbers as Set.monte_carlo with the same seed."""
    model = as_model(model)
    n = _args.count(n, "number of draws")
    seed = _random.resolve_seed(seed)
    varied, dists = _runs.plan(vary)
    outputs = _names(model, outputs, varied)
    chunks = _chunks(n, chunk)

    def run(travelling):
        shared = client.scatter(travelling, broadcast=True, hash=False)
        futures = [client.submit(_monte_carlo_task, shared, seed, varied, dists, a, b, outputs,
                                 pure=False) for a, b in chunks]
        return client.gather(futures)

    parts = _runs_until_tables_known(model, run)
    k = len(varied)
    values = np.vstack([p[0] for p in parts]) if parts else np.empty((0, len(outputs)))
    x = np.vstack([p[2] for p in parts]) if parts else np.empty((0, k))
    failed = sum(p[1] for p in parts)
    _runs._report(failed, n, "draws")
    inputs = {name: x[:, j] for j, name in enumerate(varied)}
    return _runs.MonteCarloResult(outputs, values, inputs, failed, seed)


def yield_analysis(client, model, specs, vary, n: int, *, band=None, start=None, stop=None,
                   points=None, level: float = 0.95, seed=None, chunk: int = 10_000):
    """Set.yield_analysis on the cluster, ``chunk`` draws per task: the same
    result as the local run with the same seed, whatever the chunking or
    the number of workers."""
    model = as_model(model)
    freqs = _analysis.band_of(band, start, stop, points, model.frequency)
    specs, n, level, varied, dists, seed = _analysis.yield_plan(specs, vary, n, level, seed)
    symbols = _names(model, list(specs), varied)
    chunks = _chunks(n, chunk)

    def run(travelling):
        shared = client.scatter(travelling, broadcast=True, hash=False)
        futures = [client.submit(_analysis._yield_task, shared, seed, varied, dists, a, b, symbols,
                                 freqs, pure=False) for a, b in chunks]
        return client.gather(futures)

    parts = _runs_until_tables_known(model, run)
    shape = (0, len(freqs))
    values = np.concatenate([p[0] for p in parts]) if parts else np.empty(shape + (len(symbols),))
    failed = np.concatenate([p[1] for p in parts]) if parts else np.zeros(shape, dtype=bool)
    x = np.vstack([p[2] for p in parts]) if parts else np.empty((0, len(varied)))
    return _analysis.finish_yield(specs, symbols, values, freqs, varied, x, failed, seed, level)

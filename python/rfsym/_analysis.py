"""Design questions over a model: optimise, yield over a band, corners and
sensitivities.

Every one of them evaluates blocks: rows of values for some symbols times a
list of frequencies, on private engines as a Monte Carlo run does, so the
set itself is never changed.  The values go in as numbers (the engine's
setSymbolValue, which keeps 15 significant digits), never as text written
here.
"""
from __future__ import annotations

import dataclasses
import itertools
import math
from typing import Mapping, NamedTuple

import numpy as np

from . import _args, _errors, _random, _runs
from ._engine import Engine, Set
from ._model import Model

_OPERATORS = ("==", "<=", ">=")
_PENALTY = 1e6  # a residual for a value the model could not compute


# ---- blocks -----------------------------------------------------------------

def _check_freqs(freqs, what: str = "frequencies") -> np.ndarray:
    f = np.atleast_1d(np.asarray(freqs, dtype=float))
    if f.ndim != 1 or len(f) == 0:
        raise ValueError(f"the {what} form a 1-D array of at least one frequency")
    if not np.isfinite(f).all():
        raise ValueError(f"the {what} are finite numbers, not {f[~np.isfinite(f)][0]!r}")
    return np.ascontiguousarray(f)


def band_of(band, start, stop, points, default: float) -> np.ndarray:
    """The frequencies of a band: an array, or ``points`` frequencies from
    ``start`` to ``stop``, or the one ``default`` frequency."""
    if band is not None:
        if start is not None or stop is not None or points is not None:
            raise TypeError("give the band as an array or as start, stop and points, not both")
        return _check_freqs(band, "band's frequencies")
    if start is None and stop is None:
        if points is not None:
            raise TypeError("points needs start and stop")
        return np.array([default])
    if start is None or stop is None:
        raise TypeError("a band needs both start and stop")
    points = 21 if points is None else _args.count(points, "number of points")
    if points < 1:
        raise ValueError("a band has 1 point or more")
    return np.linspace(_args.real(start, "start"), _args.real(stop, "stop"), points)


def evaluate_block(model: Model, path: str, varied, x: np.ndarray, outputs, freqs,
                   threads: int = 1):
    """The outputs for each row of ``x`` (values of the varied symbols) at
    each frequency: (values[row, frequency, output], failed[row, frequency],
    [tables asked for but missing])."""
    n, m = x.shape[0], len(outputs)
    values = np.empty((n, len(freqs), m))
    failed = np.zeros((n, len(freqs)), dtype=bool)
    missing: set[int] = set()
    for j, f in enumerate(freqs):
        # The copy opens at f, where the model's other symbols take f's values.
        at = dataclasses.replace(model, frequency=float(f))
        v, _, absent = _runs.run_monte_carlo(path, at, varied, x, outputs, threads)
        values[:, j, :] = v
        failed[:, j] = np.isnan(v).any(axis=1) if m else False
        missing |= set(absent)
    return values, failed, sorted(missing)


def _run_block(model: Model, varied, x, outputs, freqs, threads=1):
    with model.written() as path:
        known = _runs.model_names(path, model, Engine())
        _runs.check_names(varied, known)
        outputs = _runs.check_names(outputs, known)
        values, failed, _ = evaluate_block(model, path, varied, x, outputs, freqs, threads)
    return values, failed, outputs


def _first_not_computed(values, symbols, freqs, varied, x) -> str:
    """Where the first value not computed is: "theta at FREQ 2.4 with
    er=4.2, h=1.5"."""
    row, f, j = np.argwhere(np.isnan(values))[0]
    inputs = ", ".join(f"{n}={v:.6g}" for n, v in zip(varied, x[row]))
    return f"{symbols[j]} at FREQ {freqs[f]:g} with {inputs}"


def _bounds(vary, what: str) -> tuple[list[str], np.ndarray, np.ndarray]:
    if not isinstance(vary, Mapping) or not vary:
        raise TypeError(f"{what} maps symbol names to (low, high), e.g. {{\"er\": (4.2, 4.6)}}")
    names, low, high = [], [], []
    for name, pair in vary.items():
        _args.text(name, "symbol name")
        try:
            lo, hi = pair
        except (TypeError, ValueError):
            raise TypeError(f"{name}: the range is a pair (low, high), not {pair!r}") from None
        lo, hi = _args.real(lo, f"low end of {name}"), _args.real(hi, f"high end of {name}")
        if not lo < hi:
            raise ValueError(f"{name}: the range needs low < high, not ({lo:g}, {hi:g})")
        names.append(name), low.append(lo), high.append(hi)
    return names, np.array(low), np.array(high)


def _frame(rows, columns):
    import pandas
    return pandas.DataFrame(rows, columns=columns)


# ---- goals and requirements ---------------------------------------------------------

class Bound(NamedTuple):
    """One condition on a symbol: op "==" (a target), "<=" or ">="."""
    symbol: str
    op: str
    value: float


def _conditions(symbol: str, spec, allow_target: bool) -> list[Bound]:
    """The conditions of a goal or requirement: a number (a target), (op, value),
    or (low, high) with None for an open end."""
    if isinstance(spec, (int, float, np.number)) and not isinstance(spec, bool):
        if not allow_target:
            raise TypeError(f"{symbol}: a requirement is (low, high) or (\"<=\", value), not a number")
        return [Bound(symbol, "==", _args.real(spec, f"target of {symbol}"))]
    try:
        first, second = spec
    except (TypeError, ValueError):
        raise TypeError(f"{symbol}: a condition is a number, (\"<=\", value), (\">=\", value) "
                        f"or (low, high), not {spec!r}") from None
    if isinstance(first, str):
        ops = _OPERATORS if allow_target else _OPERATORS[1:]
        if first not in ops:
            raise ValueError(f"{symbol}: the operator is one of {', '.join(ops)}, not {first!r}")
        return [Bound(symbol, first, _args.real(second, f"bound of {symbol}"))]
    out = []
    if first is not None:
        out.append(Bound(symbol, ">=", _args.real(first, f"low bound of {symbol}")))
    if second is not None:
        out.append(Bound(symbol, "<=", _args.real(second, f"high bound of {symbol}")))
    if not out:
        raise ValueError(f"{symbol}: (None, None) bounds nothing")
    if len(out) == 2 and not out[0].value <= out[1].value:
        raise ValueError(f"{symbol}: the range needs low <= high, not {spec!r}")
    return out


def _excess(b: Bound, y):
    """How far y is beyond the bound (0 or less where it holds); a target's
    signed difference."""
    if b.op == "<=":
        return y - b.value
    if b.op == ">=":
        return b.value - y
    return y - b.value


def _scale(value: float) -> float:
    return abs(value) if value != 0 else 1.0


# ---- optimise -----------------------------------------------------------------

class GoalOutcome(NamedTuple):
    """A goal after optimising: the symbol's value where it is worst (the
    largest residual), the residual (for a target the signed difference,
    for a bound how far beyond it, 0 or less where it holds) and whether it
    is met within the tolerance."""
    symbol: str
    op: str
    bound: float
    frequency: float
    value: float
    residual: float
    met: bool


class OptimizeResult:
    """The outcome of Set.optimize: ``values`` ({varied symbol: value}),
    ``goals`` (a GoalOutcome per goal), ``met`` (every goal met),
    ``objective`` (the value minimised or maximised, None without one) and
    ``scipy`` (scipy's own result object)."""

    def __init__(self, values, goals, objective, scipy_result):
        self.values = values
        self.goals = goals
        self.objective = objective
        self.scipy = scipy_result

    @property
    def met(self) -> bool:
        """Whether every goal is met."""
        return all(g.met for g in self.goals)

    def __repr__(self):
        shown = ", ".join(f"{k}={v:.6g}" for k, v in self.values.items())
        state = "met" if self.met else "missed " + ", ".join(
            g.symbol for g in self.goals if not g.met)
        return f"<rfsym.OptimizeResult {shown}; goals {state}>"

    def to_pandas(self):
        """The goals as a DataFrame, a row each: symbol, op, bound,
        frequency, value, residual, met (the varied values in ``attrs``)."""
        df = _frame([tuple(g) for g in self.goals], list(GoalOutcome._fields))
        df.attrs["values"] = dict(self.values)
        return df

    def to_xarray(self):
        """The goals as an xarray Dataset along the dimension ``goal``, the
        varied values as its attributes."""
        ds = self.to_pandas().rename_axis("goal").to_xarray()
        ds.attrs = {f"value_{k}": v for k, v in self.values.items()}
        return ds


def _goal_list(goals, default_freqs):
    """[(Bound, frequencies)] of the goals; a key (symbol, frequencies)
    gives a goal frequencies of its own."""
    if not isinstance(goals, Mapping):
        raise TypeError("goals map symbols to targets or bounds, e.g. {\"theta\": 180}")
    out = []
    for key, spec in goals.items():
        if isinstance(key, tuple):
            if len(key) != 2:
                raise TypeError(f"a goal's key is a symbol or (symbol, frequencies), not {key!r}")
            symbol, freqs = key
            freqs = _check_freqs(freqs, f"frequencies of the goal on {symbol}")
        else:
            symbol, freqs = key, default_freqs
        _args.text(symbol, "symbol name")
        out += [(b, freqs) for b in _conditions(symbol, spec, allow_target=True)]
    return out


def _optimize(model: Model, goals, vary, *, band, minimize, maximize, x0, tolerance,
             threads, options) -> OptimizeResult:
    from scipy import optimize as so
    names, low, high = _bounds(vary, "vary")
    goal_list = _goal_list(goals, band)
    if minimize is not None and maximize is not None:
        raise TypeError("give minimize or maximize, not both")
    objective = minimize if minimize is not None else maximize
    sign = -1.0 if maximize is not None else 1.0
    if objective is None and not goal_list:
        raise ValueError("there is nothing to optimise: no goals and no objective")
    tolerance = _args.positive(tolerance, "tolerance")
    # One block over the union of every goal's frequencies.
    freqs = np.unique(np.concatenate([band] + [f for _, f in goal_list]))
    outputs = list(dict.fromkeys([b.symbol for b, _ in goal_list] +
                                 ([objective] if objective is not None else [])))
    column = {s: i for i, s in enumerate(outputs)}
    where = [(b, np.searchsorted(freqs, f)) for b, f in goal_list]
    objective_at = np.searchsorted(freqs, band)
    start = np.clip(np.array([x0[n] for n in names], dtype=float), low, high)
    span = high - low

    with model.written() as path:
        known = _runs.model_names(path, model, Engine())
        _runs.check_names(names, known)
        _runs.check_names(outputs, known)
        cache: dict[bytes, np.ndarray] = {}

        def at_u(u) -> np.ndarray:
            """values[frequency, output] with the varied symbols at low + u*span."""
            u = np.asarray(u, dtype=float)
            key = u.tobytes()
            if key not in cache:
                if len(cache) > 64:
                    cache.clear()
                x = (low + np.clip(u, 0.0, 1.0) * span)[None, :]
                cache[key] = evaluate_block(model, path, names, x, outputs, freqs, threads)[0][0]
            return cache[key]

        first = at_u((start - low) / span)
        bad = [(s, freqs[i]) for s in outputs for i in np.flatnonzero(np.isnan(first[:, column[s]]))]
        if bad:
            s, f = bad[0]
            raise _errors.EvaluationError(
                0, f"{s} could not be computed at FREQ {f:g} from the starting point "
                   + ", ".join(f"{n}={v:.6g}" for n, v in zip(names, start))
                   + "; give x0= or narrower bounds", symbol=s, frequency=float(f))

        def residuals(u):
            v = at_u(u)
            parts = []
            for b, idx in where:
                y = v[idx, column[b.symbol]]
                r = _excess(b, y) / _scale(b.value)
                if b.op != "==":
                    r = np.maximum(r, 0.0)
                parts.append(np.where(np.isnan(r), _PENALTY, r))
            return np.concatenate(parts) if parts else np.zeros(0)

        u0 = (start - low) / span
        if objective is None:
            # The trust region's scaling stalls on a bound: start just inside.
            u0 = np.clip(u0, 1e-3, 1 - 1e-3)
            result = so.least_squares(residuals, u0, bounds=(np.zeros(len(names)),
                                                              np.ones(len(names))),
                                      **options)
        else:
            scale = _scale(float(np.mean(first[objective_at, column[objective]])))

            def cost(u):
                y = at_u(u)[objective_at, column[objective]]
                return _PENALTY if np.isnan(y).any() else sign * float(np.mean(y)) / scale

            constraints = []
            for b, idx in where:
                def g(u, b=b, idx=idx):
                    r = _excess(b, at_u(u)[idx, column[b.symbol]]) / _scale(b.value)
                    r = np.where(np.isnan(r), _PENALTY, r)
                    return r if b.op == "==" else -r
                constraints.append({"type": "eq" if b.op == "==" else "ineq", "fun": g})
            kwargs = {"method": "SLSQP", **options}
            result = so.minimize(cost, u0, bounds=[(0.0, 1.0)] * len(names),
                                 constraints=constraints, **kwargs)
        u_best = np.clip(np.asarray(result.x, dtype=float), 0.0, 1.0)
        best = at_u(u_best)
    values = dict(zip(names, (low + u_best * span).tolist()))
    outcomes = []
    for b, idx in where:
        y = best[idx, column[b.symbol]]
        r = _excess(b, y)
        if np.isnan(r).any():
            k = int(np.flatnonzero(np.isnan(r))[0])
            outcomes.append(GoalOutcome(b.symbol, b.op, b.value, float(freqs[idx[k]]),
                                        math.nan, math.nan, False))
            continue
        k = int(np.argmax(np.abs(r) if b.op == "==" else r))
        limit = tolerance * _scale(b.value)
        met = abs(r[k]) <= limit if b.op == "==" else r[k] <= limit
        outcomes.append(GoalOutcome(b.symbol, b.op, b.value, float(freqs[idx[k]]),
                                    float(y[k]), float(r[k]), bool(met)))
    value = None
    if objective is not None:
        y = best[objective_at, column[objective]]
        value = math.nan if np.isnan(y).any() else float(np.mean(y))
    return OptimizeResult(values, outcomes, value, result)


# ---- yield over a band ----------------------------------------------------------

class YieldResult:
    """The outcome of Set.yield_analysis.

    ``estimate`` is the fraction of the ``n`` draws that meet every requirement at
    every frequency of the band, ``interval`` its Wilson confidence interval
    at ``level``.  ``pass_fraction`` ({spec: fraction}) and
    ``worst_frequency`` ({spec: the frequency where the fewest draws meet
    it}) are per spec; ``failing_inputs`` ({varied symbol: its values in the
    draws that failed}) and ``failing`` (their draw numbers) are for a look
    at them.  A draw whose model could not be computed fails (``failures``
    counts the draws with any point not computed).  ``values[draw,
    frequency, spec symbol]``, ``freqs``, ``symbols``, ``seed``.
    """

    def __init__(self, specs, symbols, values, freqs, inputs, failed, seed, level):
        self.specs = specs
        self.symbols = symbols
        self.values = values
        self.freqs = freqs
        self.inputs = inputs
        self.seed = seed
        self.level = level
        self.n = values.shape[0]
        self.failures = int(failed.any(axis=1).sum())
        col = {s: i for i, s in enumerate(symbols)}
        # ok[draw, frequency, spec]: NaN meets no spec.
        ok = np.stack([_holds(specs[s], values[:, :, col[s]]) for s in specs], axis=2) \
            if specs else np.ones(values.shape[:2] + (0,), dtype=bool)
        self.pass_at = ok.mean(axis=0) if self.n else np.full(ok.shape[1:], math.nan)
        passed_spec = ok.all(axis=1)
        passed = passed_spec.all(axis=1)
        self.passed = int(passed.sum())
        self.pass_fraction = {s: (float(passed_spec[:, i].mean()) if self.n else math.nan)
                              for i, s in enumerate(specs)}
        self.worst_frequency = {s: float(freqs[int(np.argmin(self.pass_at[:, i]))])
                                if self.n else math.nan for i, s in enumerate(specs)}
        self.failing = np.flatnonzero(~passed)
        self.failing_inputs = {k: v[self.failing] for k, v in inputs.items()}
        self.estimate = self.passed / self.n if self.n else math.nan
        if self.n:
            from scipy import stats
            ci = stats.binomtest(self.passed, self.n).proportion_ci(
                confidence_level=level, method="wilson")
            self.interval = (float(ci.low), float(ci.high))
        else:
            self.interval = (math.nan, math.nan)

    def __repr__(self):
        return (f"<rfsym.YieldResult {self.passed} of {self.n} pass: yield {self.estimate:.4g} "
                f"({self.level:.0%} interval {self.interval[0]:.4g} to {self.interval[1]:.4g})>")

    def to_pandas(self):
        """The specs as a DataFrame, a row each: spec, low, high,
        pass_fraction, worst_frequency, pass_at_worst (yield, interval, n
        and seed in ``attrs``)."""
        rows = []
        for i, (s, (lo, hi)) in enumerate(self.specs.items()):
            rows.append((s, lo, hi, self.pass_fraction[s], self.worst_frequency[s],
                         float(np.min(self.pass_at[:, i])) if self.n else math.nan))
        df = _frame(rows, ["spec", "low", "high", "pass_fraction", "worst_frequency",
                           "pass_at_worst"])
        df.attrs.update(yield_=self.estimate, interval=self.interval, level=self.level,
                        n=self.n, seed=self.seed)
        return df

    def to_xarray(self):
        """The draws as an xarray Dataset: each required symbol's values over
        (draw, frequency), each varied symbol's over draw, ``passed`` per
        draw and the pass fraction per spec and frequency."""
        import xarray
        data = {s: (("draw", "frequency"), self.values[:, :, i])
                for i, s in enumerate(self.symbols)}
        for k, v in self.inputs.items():
            data[f"input_{k}"] = (("draw",), v)
        passed = np.ones(self.n, dtype=bool)
        passed[self.failing] = False
        data["passed"] = (("draw",), passed)
        data["pass_at"] = (("frequency", "spec"), self.pass_at)
        return xarray.Dataset(data, coords={"draw": np.arange(self.n), "frequency": self.freqs,
                                            "spec": list(self.specs)},
                              attrs={"yield": self.estimate, "interval_low": self.interval[0],
                                     "interval_high": self.interval[1], "level": self.level,
                                     "seed": self.seed})


def _holds(bounds, y):
    lo, hi = bounds
    ok = ~np.isnan(y)
    if lo is not None:
        ok &= y >= lo
    if hi is not None:
        ok &= y <= hi
    return ok


def spec_ranges(specs) -> dict[str, tuple[float | None, float | None]]:
    """{symbol: (low, high)} of the specs (None: no bound on that side)."""
    if not isinstance(specs, Mapping) or not specs:
        raise TypeError("specs map symbols to bounds, e.g. {\"theta\": (170, 190)}")
    out = {}
    for symbol, spec in specs.items():
        _args.text(symbol, "symbol name")
        lo = hi = None
        for b in _conditions(symbol, spec, allow_target=False):
            if b.op == ">=":
                lo = b.value
            else:
                hi = b.value
        out[symbol] = (lo, hi)
    return out


def yield_plan(specs, vary, n, level, seed):
    specs = spec_ranges(specs)
    n = _args.count(n, "number of draws")
    if n < 1:
        raise ValueError("a yield needs at least one draw")
    level = float(level)
    if not 0 < level < 1:
        raise ValueError(f"the confidence level lies between 0 and 1, not {level!r}")
    varied, dists = _runs.plan(vary)
    return specs, n, level, varied, dists, _random.resolve_seed(seed)


def _yield_analysis(model: Model, specs, vary, n, freqs, *, level, seed, threads) -> YieldResult:
    specs, n, level, varied, dists, seed = yield_plan(specs, vary, n, level, seed)
    threads = _args.threads(threads)
    x = _random.draws(seed, dists, 0, n)
    values, failed, symbols = _run_block(model, varied, x, list(specs), freqs, threads)
    return finish_yield(specs, symbols, values, freqs, varied, x, failed, seed, level)


def finish_yield(specs, symbols, values, freqs, varied, x, failed, seed, level) -> YieldResult:
    inputs = {name: x[:, j] for j, name in enumerate(varied)}
    if failed.any():
        _errors.warn(_errors.RfsymWarning(
            0, f"{int(failed.any(axis=1).sum())} of {len(x)} draws could not be computed at "
               f"some frequency of the band (they fail the specs); first "
               + _first_not_computed(values, symbols, freqs, varied, x)))
    return YieldResult(specs, symbols, values, freqs, inputs, failed, seed, level)


def _yield_task(model: Model, seed, varied, dists, start, stop, symbols, freqs):
    x = _random.draws(seed, dists, start, stop)
    with model.written() as path:
        values, failed, missing = evaluate_block(model, path, varied, x, symbols, freqs, 1)
    return values, failed, x, missing


# ---- corners ----------------------------------------------------------------------

class Worst(NamedTuple):
    """An output's extreme over the corners: its value, the corner giving it
    ({varied symbol: value}) and the frequency; value NaN and corner None
    where a corner could not be computed."""
    value: float
    corner: dict | None
    frequency: float


class CornersResult:
    """The outcome of Set.corners: ``corners`` (2^k rows of the varied
    symbols' values, ``names`` their columns), ``values[corner, frequency,
    output]``, ``freqs``, ``outputs``, ``worst`` ({output: {"min": Worst,
    "max": Worst}}) and ``failed`` (the corners not computed at some
    frequency)."""

    def __init__(self, names, corners, outputs, values, freqs, failed):
        self.names, self.corners, self.outputs = names, corners, outputs
        self.values, self.freqs = values, freqs
        self.failed = np.flatnonzero(failed.any(axis=1))
        self.worst = {}
        for j, out in enumerate(outputs):
            v = values[:, :, j]
            self.worst[out] = {case: self._extreme(v, case) for case in ("min", "max")}

    def _extreme(self, v, case):
        if np.isnan(v).any():
            k = np.argwhere(np.isnan(v))[0]
            return Worst(math.nan, None, float(self.freqs[k[1]]))
        flat = int(np.argmin(v) if case == "min" else np.argmax(v))
        c, f = np.unravel_index(flat, v.shape)
        return Worst(float(v[c, f]), dict(zip(self.names, self.corners[c].tolist())),
                     float(self.freqs[f]))

    def __repr__(self):
        return (f"<rfsym.CornersResult {len(self.corners)} corners of "
                f"{', '.join(self.names)} for {', '.join(self.outputs)}>")

    def to_pandas(self):
        """The worst cases as a DataFrame, a row per output and case (min,
        max): output, case, value, frequency and the corner's value of each
        varied symbol (empty where a corner was not computed)."""
        rows = []
        for out in self.outputs:
            for case, w in self.worst[out].items():
                corner = w.corner or {}
                rows.append((out, case, w.value, w.frequency,
                             *[corner.get(n, math.nan) for n in self.names]))
        return _frame(rows, ["output", "case", "value", "frequency", *self.names])

    def to_xarray(self):
        """Every corner as an xarray Dataset: each output over (corner,
        frequency), each varied symbol's value over corner."""
        import xarray
        data = {out: (("corner", "frequency"), self.values[:, :, j])
                for j, out in enumerate(self.outputs)}
        for i, n in enumerate(self.names):
            data[f"input_{n}"] = (("corner",), self.corners[:, i])
        return xarray.Dataset(data, coords={"corner": np.arange(len(self.corners)),
                                            "frequency": self.freqs})


def _corners(model: Model, vary, outputs, freqs, *, max_inputs, threads) -> CornersResult:
    names, low, high = _bounds(vary, "vary")
    max_inputs = _args.count(max_inputs, "max_inputs")
    if len(names) > max_inputs:
        raise ValueError(f"{len(names)} varied symbols make {2 ** len(names)} corners, above "
                         f"max_inputs={max_inputs} ({2 ** max_inputs} corners); raise "
                         "max_inputs to run them")
    grid = np.array(list(itertools.product(*zip(low, high))), dtype=float)
    values, failed, outputs = _run_block(model, names, grid, outputs, freqs,
                                         _args.threads(threads))
    result = CornersResult(names, grid, outputs, values, freqs, failed)
    if len(result.failed):
        _errors.warn(_errors.RfsymWarning(
            0, f"{len(result.failed)} of {len(grid)} corners could not be computed at some "
               "frequency: the worst case of the outputs they reach is not known; first "
               + _first_not_computed(values, outputs, freqs, names, grid)))
    return result


# ---- sensitivities --------------------------------------------------------------

class SensitivityResult:
    """The outcome of Set.sensitivities: at each frequency of ``freqs``, the
    outputs' ``nominal[frequency, output]``, ``derivative[frequency, output,
    input]`` (dy/dx) and ``normalized`` ((dy/y)/(dx/x), that is x dy/dx / y:
    NaN where y is 0 or a value was not computed); ``inputs``, ``outputs``, ``at`` (the
    inputs' values) and ``steps`` (the step of each input)."""

    def __init__(self, inputs, outputs, at, steps, freqs, nominal, derivative, normalized):
        self.inputs, self.outputs, self.at, self.steps = inputs, outputs, at, steps
        self.freqs, self.nominal = freqs, nominal
        self.derivative, self.normalized = derivative, normalized

    def __repr__(self):
        return (f"<rfsym.SensitivityResult of {', '.join(self.outputs)} to "
                f"{', '.join(self.inputs)} at {len(self.freqs)} frequencies>")

    def rows(self):
        """(frequency, output, input, input value, output value, derivative,
        normalized, step) for every pair, frequency first."""
        for a, f in enumerate(self.freqs):
            for j, out in enumerate(self.outputs):
                for i, name in enumerate(self.inputs):
                    yield (float(f), out, name, float(self.at[i]), float(self.nominal[a, j]),
                           float(self.derivative[a, j, i]), float(self.normalized[a, j, i]),
                           float(self.steps[i]))

    def to_pandas(self):
        """The table as a DataFrame, a row per frequency, output and input."""
        return _frame(list(self.rows()), ["frequency", "output", "input", "input_value",
                                          "output_value", "derivative", "normalized", "step"])

    def to_xarray(self):
        """``derivative`` and ``normalized`` over (frequency, output, input),
        ``nominal`` over (frequency, output)."""
        import xarray
        return xarray.Dataset(
            {"derivative": (("frequency", "output", "input"), self.derivative),
             "normalized": (("frequency", "output", "input"), self.normalized),
             "nominal": (("frequency", "output"), self.nominal),
             "input_value": (("input",), np.asarray(self.at)),
             "step": (("input",), np.asarray(self.steps))},
            coords={"frequency": self.freqs, "output": self.outputs, "input": self.inputs})

    def plot(self, path=None, *, ax=None, frequency=None):
        """A bar chart of the normalised sensitivities with matplotlib: a
        group per input, a bar per output.

        Parameters
        ----------
        path : str or os.PathLike, optional
            A file the chart is saved to (its format from its extension).
        ax : matplotlib.axes.Axes, optional
            The axes to draw on; a new figure's when None.
        frequency : float, optional
            The frequency of the result shown (the first when None).

        Returns
        -------
        matplotlib.axes.Axes
            The axes; a value that was not computed has no bar.

        Raises
        ------
        ValueError
            A frequency the result does not hold.
        """
        a = 0
        if frequency is not None:
            hits = np.flatnonzero(self.freqs == float(frequency))
            if not len(hits):
                raise ValueError(f"the result holds no frequency {frequency!r}")
            a = int(hits[0])
        if ax is None:
            import matplotlib.pyplot as plt
            _, ax = plt.subplots()
        m = max(len(self.outputs), 1)
        width = 0.8 / m
        x = np.arange(len(self.inputs))
        for j, out in enumerate(self.outputs):
            ax.bar(x + (j - (m - 1) / 2) * width, self.normalized[a, j, :], width, label=out)
        ax.set_xticks(x, self.inputs)
        ax.axhline(0.0, color="black", linewidth=0.5)
        ax.set_ylabel("normalised sensitivity (dy/y)/(dx/x)")
        ax.set_title(f"FREQ {self.freqs[a]:g}")
        ax.legend()
        if path is not None:
            ax.figure.savefig(path)
        return ax


def _as_stored(values: np.ndarray) -> np.ndarray:
    """The values as a symbol holds them once set: 15 significant digits."""
    return np.array([float(f"{v:.15g}") for v in np.ravel(values)]).reshape(np.shape(values))


def _sensitivities(model: Model, inputs, outputs, at, freqs, *, step, scale, threads):
    inputs = [inputs] if isinstance(inputs, str) else list(inputs)
    if not inputs:
        raise ValueError("give at least one input")
    step = _args.positive(step, "step")
    scale = dict(scale or {})
    x = np.array([at[n] for n in inputs], dtype=float)
    bad = [n for n, v in zip(inputs, x) if not math.isfinite(v)]
    if bad:
        raise ValueError(f"{bad[0]} has no value to differentiate at (not computed)")
    x = _as_stored(x)
    typical = np.array([_args.positive(scale[n], f"scale of {n}") if n in scale else
                        (abs(v) if v != 0 else 1.0) for n, v in zip(inputs, x)])
    h = step * typical
    k = len(inputs)
    rows = np.repeat(x[None, :], 1 + 2 * k, axis=0)
    for i in range(k):
        rows[1 + 2 * i, i] = x[i] + h[i]
        rows[2 + 2 * i, i] = x[i] - h[i]
    rows = _as_stored(rows)  # so the steps below are those the model saw
    values, _, outputs = _run_block(model, inputs, rows, outputs, freqs, _args.threads(threads))
    nominal = values[0]                         # (frequency, output)
    up, down = values[1::2], values[2::2]       # (input, frequency, output)
    dx = rows[1::2, :].diagonal() - rows[2::2, :].diagonal()  # the steps as the doubles went
    derivative = np.moveaxis((up - down) / dx[:, None, None], 0, 2)
    with np.errstate(divide="ignore", invalid="ignore"):
        normalized = derivative * x[None, None, :] / nominal[:, :, None]
    normalized[~np.isfinite(normalized)] = math.nan
    if np.isnan(derivative).any():
        _errors.warn(_errors.RfsymWarning(
            0, "some outputs could not be computed at a step: their sensitivities are NaN"))
    return SensitivityResult(inputs, outputs, x, dx / 2, freqs, nominal, derivative, normalized)


# ---- the Set's methods ------------------------------------------------------------

def _values_of(s, names) -> dict[str, float]:
    """The set's values of ``names`` as they stand (NaN: not computed)."""
    return {n: s[n] for n in names}


def optimize(self, goals, vary, *, frequency=None, band=None, minimize=None, maximize=None,
             x0=None, tolerance=1e-6, threads=1, **options):
    """The values of some symbols that best meet goals on others.

    Each evaluation is one block over the goals' frequencies, on private
    copies of the set (the set is unchanged).  With targets and bounds
    only, scipy.optimize.least_squares (bounded) drives the residuals of
    the targets and the excess beyond the bounds to 0; with a scalar
    objective, scipy.optimize.minimize (SLSQP) minimises or maximises the
    mean of one symbol over the frequencies, the goals as constraints.

    Parameters
    ----------
    goals : mapping
        {symbol: condition}: a number is a target, ("<=", v) and (">=", v)
        are bounds, (low, high) both; a key (symbol, frequencies), the
        frequencies a number or a tuple, checks that goal there instead of
        at the default frequencies.
    vary : mapping of str to (float, float)
        The symbols varied and their bounds: {"L": (20, 40)}.
    frequency : float, optional
        The default frequency of the goals (the set's when None).
    band : array_like, optional
        The default frequencies of the goals, instead of ``frequency``.
    minimize, maximize : str, optional
        A symbol whose mean over the default frequencies is minimised or
        maximised.
    x0 : mapping of str to float, optional
        The starting values (the set's values, held within the bounds,
        when None).
    tolerance : float, default 1e-6
        A goal is met within this fraction of its value (of 1 for a 0).
    threads : int, default 1
        The engines of each block (1 to MAX_THREADS).
    **options
        Passed on to least_squares or minimize (``method=`` among them).

    Returns
    -------
    OptimizeResult
        ``values`` ({symbol: value}), ``goals`` (a GoalOutcome per
        condition: value, residual, met), ``met``, ``objective``,
        ``scipy`` (scipy's result); ``to_pandas()``, ``to_xarray()``.

    Raises
    ------
    UndefinedNameError
        A symbol the set does not have.
    EvaluationError
        A goal's symbol is not computed at the starting point.
    ValueError, TypeError
        Goals, bounds or frequencies of the wrong form.

    Examples
    --------
    >>> import rfsym
    >>> s = rfsym.new()
    >>> s.define("x", "1")
    1.0
    >>> s.define("y", "(x-3)^2 + 2")
    6.0
    >>> r = s.optimize({"y": 3}, vary={"x": (3.5, 10)})
    >>> round(r.values["x"], 6), r.met
    (4.0, True)
    """
    names = list(vary) if isinstance(vary, Mapping) else []
    stray = [k for k in (x0 or {}) if k not in names]
    if stray:
        raise ValueError(f"x0 gives {stray[0]!r}, which is not varied")
    freqs = band_of(band, None, None, None,
                    self.frequency if frequency is None else _args.real(frequency, "frequency"))
    start = _values_of(self, [n for n in names if not (x0 and n in x0)])
    start.update({k: _args.real(v, f"x0 of {k}") for k, v in (x0 or {}).items()})
    for n in names:
        if not math.isfinite(start.get(n, math.nan)):
            lo, hi = vary[n]
            start[n] = (float(lo) + float(hi)) / 2
    return _optimize(self.snapshot(), goals, vary, band=freqs, minimize=minimize,
                     maximize=maximize, x0=start, tolerance=tolerance,
                     threads=_args.threads(threads), options=options)


def yield_analysis(self, specs, vary, n, *, band=None, start=None, stop=None, points=None,
                   level=0.95, seed=None, threads=1):
    """The fraction of random draws that meet specs at every frequency of a
    band, with its confidence interval.

    Parameters
    ----------
    specs : mapping
        {symbol: bounds}: (low, high) with None for an open end, or
        ("<=", v), (">=", v).
    vary : mapping of str to Distribution
        The symbols drawn and what from, as for monte_carlo.
    n : int
        The number of draws.
    band : array_like, optional
        The frequencies each draw is checked at.
    start, stop : float, optional
        The band as ``points`` frequencies from ``start`` to ``stop``.
    points : int, optional
        The number of frequencies from ``start`` to ``stop`` (21).  With no
        band, the set's frequency alone.
    level : float, default 0.95
        The confidence level of the Wilson interval.
    seed : int, optional
        The seed of the draws: the same seed gives the same result at any
        thread count, and on Dask (rfsym.dask.yield_analysis).
    threads : int, default 1
        The engines that share the work (1 to MAX_THREADS).

    Returns
    -------
    YieldResult
        ``estimate``, ``interval``, ``pass_fraction``, ``worst_frequency``,
        ``failing_inputs``; ``to_pandas()``, ``to_xarray()``.

    Raises
    ------
    UndefinedNameError
        A symbol the set does not have.
    ValueError, TypeError
        Specs, distributions, band or level of the wrong form.

    Examples
    --------
    >>> import rfsym
    >>> s = rfsym.new()
    >>> s.define("x", "0")
    0.0
    >>> s.define("y", "x + FREQ()")
    0.0
    >>> r = s.yield_analysis({"y": ("<=", 1)}, {"x": rfsym.uniform(0, 1)}, 1000,
    ...                      start=0, stop=0.5, points=3, seed=1)
    >>> 0.45 < r.estimate < 0.55, r.worst_frequency["y"]
    (True, 0.5)
    """
    freqs = band_of(band, start, stop, points, self.frequency)
    return _yield_analysis(self.snapshot(), specs, vary, n, freqs, level=level, seed=seed,
                           threads=threads)


def corners(self, vary, outputs, *, frequency=None, band=None, max_inputs=12, threads=1):
    """Every combination of the ends of some symbols' ranges, and each
    output's worst cases.

    Parameters
    ----------
    vary : mapping of str to (float, float)
        The symbols and their ranges: {"er": (4.2, 4.6), "h": (1.5, 1.7)}.
    outputs : sequence of str
        The symbols whose extremes are wanted (a single name is one).
    frequency : float, optional
        The frequency (the set's when None).
    band : array_like, optional
        Frequencies instead: the extremes over corners and frequencies.
    max_inputs : int, default 12
        The most varied symbols run (2^max_inputs corners); more are
        refused.
    threads : int, default 1
        The engines that share the work (1 to MAX_THREADS).

    Returns
    -------
    CornersResult
        ``worst`` ({output: {"min": Worst, "max": Worst}}), ``corners``,
        ``values``; ``to_pandas()``, ``to_xarray()``.

    Raises
    ------
    ValueError
        More varied symbols than ``max_inputs``, or a range with low not
        below high.
    UndefinedNameError
        A symbol the set does not have.

    Examples
    --------
    >>> import rfsym
    >>> s = rfsym.new()
    >>> s.define("a", "1")
    1.0
    >>> s.define("b", "1")
    1.0
    >>> s.define("y", "a - b")
    0.0
    >>> r = s.corners({"a": (0, 1), "b": (0, 2)}, ["y"])
    >>> r.worst["y"]["min"].value, r.worst["y"]["min"].corner
    (-2.0, {'a': 0.0, 'b': 2.0})
    """
    freqs = band_of(band, None, None, None,
                    self.frequency if frequency is None else _args.real(frequency, "frequency"))
    return _corners(self.snapshot(), vary, outputs, freqs, max_inputs=max_inputs,
                    threads=threads)


def sensitivities(self, inputs, outputs, *, frequency=None, band=None, step=6e-6, scale=None,
                  threads=1):
    """Each output's derivative and normalised sensitivity to each input,
    by central differences about the set's values.

    The step of an input is ``step`` times its scale: its value, or
    ``scale[input]``, or 1 for an input at 0.  Each derivative holds the
    other inputs at their values.

    Parameters
    ----------
    inputs : sequence of str
        The symbols differentiated by (a single name is one).
    outputs : sequence of str
        The symbols differentiated.
    frequency : float, optional
        The frequency (the set's when None).
    band : array_like, optional
        Frequencies instead: a table at each.
    step : float, default 6e-6
        The relative step (about the cube root of the double's epsilon).
    scale : mapping of str to float, optional
        A typical size of an input, for one whose value is 0 or far from
        its size.
    threads : int, default 1
        The engines that share the work (1 to MAX_THREADS).

    Returns
    -------
    SensitivityResult
        ``derivative``, ``normalized``, ``nominal``; ``to_pandas()``,
        ``to_xarray()``, ``plot(path)`` (a bar chart).

    Raises
    ------
    UndefinedNameError
        A symbol the set does not have.
    ValueError
        An input without a value, a step or scale not above 0.

    Examples
    --------
    >>> import rfsym
    >>> s = rfsym.new()
    >>> s.define("x", "2")
    2.0
    >>> s.define("y", "3*x^2")
    12.0
    >>> r = s.sensitivities(["x"], ["y"])
    >>> round(r.derivative[0, 0, 0], 6), round(r.normalized[0, 0, 0], 6)
    (12.0, 2.0)
    """
    inputs = [inputs] if isinstance(inputs, str) else list(inputs)
    for name in inputs:
        _args.text(name, "symbol name")
    freqs = band_of(band, None, None, None,
                    self.frequency if frequency is None else _args.real(frequency, "frequency"))
    model = self.snapshot()
    known = set(model.names or ())
    at = {n: (self[n] if n in known else math.nan) for n in inputs}
    missing = [n for n in inputs if n not in known]
    if missing:
        raise _errors.unknown_name(missing[0], list(known), message="the model has no such symbol")
    return _sensitivities(model, inputs, outputs, at, freqs, step=step, scale=scale,
                          threads=threads)


def _attach():
    for method in (optimize, yield_analysis, corners, sensitivities):
        method.__qualname__ = f"Set.{method.__name__}"
        setattr(Set, method.__name__, method)


_attach()

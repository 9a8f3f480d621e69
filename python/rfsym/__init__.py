"""rfsym: the symbol and expression engine for RF models, from Python.

    import rfsym
    with rfsym.open("patch.sym") as s:
        s["er"] = 4.5
        values, names = s.sweep(numpy.linspace(1, 6, 101), ["erf", "eff"])

Engines share nothing: use one per thread (rfsym.open uses this thread's
default engine).  Sweeps and Monte Carlo runs work on private copies of a
set, so they never change it.  See docs/python.md.
"""
from ._engine import (Engine, ReadLine, Record, Set, Waveguide, contains_name, default_engine, evaluate,
                      new, open, reduce_expression, replace_name, type_expression, waveguide)
from ._args import MAX_THREADS
from ._errors import (DefinitionError, Error, EvaluationError, ExpressionSyntaxError, FileError,
                      ReadWarning, RfsymWarning, SetClosedError, SolveError, UndefinedNameError)
from ._check import Finding
from ._model import Model
from ._random import (Choice, Distribution, LogNormal, Normal, Triangular, TruncatedNormal, Uniform,
                      choice, lognormal, normal, tolerance, triangular, truncated_normal, uniform)
from ._runs import MonteCarloResult, SweepResult
from . import _set_runs  # noqa: F401  (gives Set its sweep and monte_carlo)
from ._solve import Solution
from . import tables
from ._analysis import CornersResult, GoalOutcome, OptimizeResult, SensitivityResult, Worst, YieldResult

from ._native import __version__  # the library's version, built into the module

__all__ = [
    "Engine", "Set", "Record", "ReadLine", "Finding", "Model", "Waveguide",
    "open", "new", "default_engine", "evaluate", "type_expression", "contains_name",
    "replace_name", "reduce_expression", "waveguide",
    "Error", "UndefinedNameError", "ExpressionSyntaxError", "EvaluationError",
    "DefinitionError", "FileError", "SetClosedError", "RfsymWarning", "ReadWarning",
    "Distribution", "Normal", "Uniform", "normal", "uniform",
    "TruncatedNormal", "LogNormal", "Triangular", "Choice", "truncated_normal", "lognormal",
    "triangular", "choice", "tolerance",
    "SweepResult", "MonteCarloResult", "MAX_THREADS", "SolveError", "Solution",
    "OptimizeResult", "GoalOutcome", "YieldResult", "CornersResult", "Worst", "SensitivityResult",
]

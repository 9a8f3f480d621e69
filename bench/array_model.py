#!/usr/bin/python3
"""A symbol file translated into NumPy and numexpr array expressions.

The comparison of a sweep with hand-written array code is honest only when
the array code does the same work: the same symbols, the same operations on
the same values.  This module reads a set's definitions (through the Python
package, so that the file is read as the library reads it), translates every
expression into

- NumPy: one Python statement per symbol, arrays where the symbol varies
  (it uses FREQ() or a varied input, directly or through other symbols) and
  plain floats where it does not, each array dropped after its last use;
- numexpr: the varying symbols as precompiled NumExpr programs, the steady
  ones as plain floats computed first,

and checks both against the library's values at a few points (``check``).

    PYTHONPATH=build/default/python bench/array_model.py FILE [--show]

prints the NumPy translation with --show, and checks the translation of FILE
at five frequencies in any case (exit status 1 on a disagreement).

Only the part of the language that models use is translated: numbers, names,
+ - * / ^ and a leading sign, FREQ(), C0(), EPS0(), MU0(), PI(a) and the
one-argument mathematical functions, MIN and MAX.  Anything else (FREQTAB,
the comparisons, IF) raises Unsupported rather than being guessed at.
"""
import argparse
import math
import re
import sys

import numpy as np

try:
    import numexpr
except ImportError:  # python3-numexpr is optional: the comparison skips it
    numexpr = None


class Unsupported(ValueError):
    """An expression this translator does not render."""


_CONSTANTS = {"C0": "299792458.0", "EPS0": "8.8541878128e-12",
              "MU0": "1.2566370614359173e-06"}
# built-in -> (NumPy spelling, numexpr spelling)
_FUNCTIONS = {"SQRT": ("np.sqrt", "sqrt"), "SIN": ("np.sin", "sin"), "COS": ("np.cos", "cos"),
              "TAN": ("np.tan", "tan"), "EXP": ("np.exp", "exp"), "LOG": ("np.log", "log"),
              "LOG10": ("np.log10", "log10"), "ABS": ("np.abs", "abs"),
              "ATAN": ("np.arctan", "arctan"), "ASIN": ("np.arcsin", "arcsin"),
              "ACOS": ("np.arccos", "arccos")}
_TOKEN = re.compile(r"\s*(?:(\d+\.?\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?)"
                    r"|([A-Za-z][A-Za-z0-9_]*)|(.))")


def _tokens(text):
    out, pos = [], 0
    text = text.strip()
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if not m or m.end() == pos:
            raise Unsupported(f"cannot read {text[pos:]!r}")
        pos = m.end()
        if m.group(1):
            out.append(("num", m.group(1)))
        elif m.group(2):
            out.append(("name", m.group(2)))
        elif not m.group(3).isspace():
            out.append(("op", m.group(3)))
    out.append(("end", ""))
    return out


class _Parser:
    """Recursive descent over the language's grammar: a leading sign below
    * and /, ^ above them and grouping left to right.  Renders each node in
    both target spellings at once: (numpy text, numexpr text)."""

    def __init__(self, text, name_of, uses):
        self.toks, self.i, self.text = _tokens(text), 0, text
        self.name_of, self.uses = name_of, uses

    def peek(self):
        return self.toks[self.i]

    def take(self, kind=None, value=None):
        tok = self.toks[self.i]
        if (kind and tok[0] != kind) or (value is not None and tok[1] != value):
            raise Unsupported(f"{self.text!r}: expected {value or kind}, found {tok[1]!r}")
        self.i += 1
        return tok

    def parse(self):
        node = self.sum()
        self.take("end")
        return node

    def sum(self):
        sign = None
        if self.peek() in (("op", "-"), ("op", "+")):
            sign = self.take()[1]
        left = self.product()
        if sign == "-":
            left = (f"(-{left[0]})", f"(-{left[1]})")
        while self.peek() in (("op", "+"), ("op", "-")):
            op = self.take()[1]
            right = self.product()
            left = (f"({left[0]}{op}{right[0]})", f"({left[1]}{op}{right[1]})")
        return left

    def product(self):
        left = self.power()
        while self.peek() in (("op", "*"), ("op", "/")):
            op = self.take()[1]
            right = self.power()
            left = (f"({left[0]}{op}{right[0]})", f"({left[1]}{op}{right[1]})")
        return left

    def power(self):
        left = self.atom()
        while self.peek() == ("op", "^"):
            self.take()
            right = self.atom()
            left = (f"np.power({left[0]},{right[0]})", f"({left[1]}**{right[1]})")
        return left

    def arguments(self):
        self.take("op", "(")
        args = []
        if self.peek() != ("op", ")"):
            args.append(self.sum())
            while self.peek() == ("op", ","):
                self.take()
                args.append(self.sum())
        self.take("op", ")")
        return args

    def atom(self):
        kind, value = self.peek()
        if kind == "num":
            self.take()
            text = repr(float(value))
            return text, text
        if kind == "op" and value == "(":
            self.take()
            inner = self.sum()
            self.take("op", ")")
            return inner
        if kind != "name":
            raise Unsupported(f"{self.text!r}: unexpected {value!r}")
        self.take()
        if self.peek() != ("op", "("):
            var = self.name_of(value)
            self.uses.add(value)
            return var, var
        upper = value.upper()
        args = self.arguments()
        if upper == "FREQ" and not args:
            self.uses.add("FREQ()")
            return "FREQ", "FREQ"
        if upper in _CONSTANTS and not args:
            return _CONSTANTS[upper], _CONSTANTS[upper]
        if upper == "PI" and len(args) == 1:
            if args[0][0] in ("0.0", "(-0.0)"):
                raise Unsupported("PI(0)")
            pi = repr(math.pi)
            return f"({pi}/{args[0][0]})", f"({pi}/{args[0][1]})"
        if upper in _FUNCTIONS and len(args) == 1:
            np_name, ne_name = _FUNCTIONS[upper]
            return f"{np_name}({args[0][0]})", f"{ne_name}({args[0][1]})"
        if upper in ("MIN", "MAX") and args:
            np_name, cmp = ("np.minimum", "<") if upper == "MIN" else ("np.maximum", ">")
            np_text, ne_text = args[0]
            for a in args[1:]:
                np_text = f"{np_name}({np_text},{a[0]})"
                ne_text = f"where({ne_text}{cmp}{a[1]},{ne_text},{a[1]})"
            return np_text, ne_text
        raise Unsupported(f"{self.text!r}: {value}() is not translated")


class ArrayModel:
    """The symbols of a set as array code, with ``varied`` symbols taken as
    inputs in place of their definitions (Monte Carlo draws, grids)."""

    def __init__(self, records, varied=()):
        self.names = [r.name for r in records]
        self.index = {name: i for i, name in enumerate(self.names)}
        self.varied = list(varied)
        for name in self.varied:
            if name not in self.index:
                raise KeyError(name)
        self.var = [f"v{i}" for i in range(len(self.names))]
        self.np_text, self.ne_text, self.uses = [], [], []
        for r in records:
            uses = set()
            parsed = _Parser(r.expression, self._var, uses).parse()
            self.np_text.append(parsed[0])
            self.ne_text.append(parsed[1])
            self.uses.append(uses)
        # A symbol varies when it is an input or uses FREQ() or one that varies.
        self.varies = []
        inputs = set(self.varied)
        for name, uses in zip(self.names, self.uses):
            self.varies.append(name in inputs or "FREQ()" in uses
                               or any(self.varies[self.index[u]] for u in uses if u != "FREQ()"))
        self._functions = {}

    def _var(self, name):
        if name not in self.index:
            raise Unsupported(f"{name} is not defined before it is used")
        return f"v{self.index[name]}"

    def _last_use(self, keep):
        last = {}
        for i, uses in enumerate(self.uses):
            for u in uses:
                if u != "FREQ()":
                    last[self.index[u]] = i
        for name in keep:
            last[self.index[name]] = len(self.names)
        return last

    def numpy_source(self, outputs):
        """The text of a function f(FREQ, *varied) -> tuple of outputs."""
        last = self._last_use(outputs)
        lines = [f"def model(FREQ{''.join(', ' + self._var(v) for v in self.varied)}):"]
        drop = {}
        for j, i in last.items():
            drop.setdefault(i, []).append(j)
        varied = set(self.varied)
        for i, name in enumerate(self.names):
            if name not in varied:
                lines.append(f"    {self.var[i]} = {self.np_text[i]}")
            gone = [self.var[j] for j in drop.get(i, []) if self.varies[j]]
            if gone:
                lines.append(f"    del {', '.join(gone)}")
        lines.append(f"    return ({''.join(self._var(o) + ', ' for o in outputs)})")
        return "\n".join(lines) + "\n"

    def numpy_function(self, outputs):
        key = ("numpy", tuple(outputs))
        if key not in self._functions:
            scope = {"np": np}
            exec(compile(self.numpy_source(outputs), "<array model>", "exec"), scope)
            self._functions[key] = scope["model"]
        return self._functions[key]

    def numexpr_function(self, outputs):
        """f(FREQ, *varied) -> tuple of outputs: the steady symbols as
        floats, each varying one a precompiled NumExpr program."""
        if numexpr is None:
            raise Unsupported("python3-numexpr is not installed")
        key = ("numexpr", tuple(outputs))
        if key in self._functions:
            return self._functions[key]
        last = self._last_use(outputs)
        varied = set(self.varied)
        steps = []   # (index, NumExpr or None, argument indices)
        for i, name in enumerate(self.names):
            if name in varied:
                continue
            if not self.varies[i]:
                steps.append((i, None, ()))
                continue
            args = sorted({self.index[u] for u in self.uses[i] if u != "FREQ()"})
            params = [self.var[j] for j in args] + (["FREQ"] if "FREQ()" in self.uses[i] else [])
            program = numexpr.NumExpr(self.ne_text[i], [(p, np.float64) for p in params])
            steps.append((i, program, tuple(args) + ((-1,) if "FREQ()" in self.uses[i] else ())))
        steady = {"np": np}
        scalar_code = [compile(f"{self.var[i]} = {self.np_text[i]}", "<steady>", "exec")
                       for i, program, _ in steps if program is None]
        drops = {}
        for j, i in last.items():
            if self.varies[j]:
                drops.setdefault(i, []).append(j)
        out_index = [self.index[o] for o in outputs]
        inputs = [self.index[v] for v in self.varied]

        def model(FREQ, *draws):
            values = [None] * len(self.names)
            scope = dict(steady)
            k = 0
            for j, d in zip(inputs, draws):
                values[j] = scope[self.var[j]] = d
            for i, program, args in steps:
                if program is None:
                    exec(scalar_code[k], scope)
                    k += 1
                    values[i] = scope[self.var[i]]
                else:
                    values[i] = program(*[FREQ if a < 0 else values[a] for a in args])
                    scope[self.var[i]] = values[i]
                for j in drops.get(i, ()):
                    values[j] = None
                    scope.pop(self.var[j], None)
            return tuple(values[i] for i in out_index)

        self._functions[key] = model
        return model


def agreement(expected, got, rtol=1e-12, atol=1e-300):
    """The largest relative difference, NaN where the two disagree on NaN."""
    expected, got = np.broadcast_arrays(np.asarray(expected, float), np.asarray(got, float))
    nan = np.isnan(expected) != np.isnan(got)
    if nan.any():
        return math.nan
    both = ~np.isnan(expected)
    scale = np.maximum(np.abs(expected[both]), 1.0)
    diff = np.abs(expected[both] - got[both]) / scale
    return float(diff.max()) if diff.size else 0.0


def check(s, freqs, model=None, tolerance=1e-10):
    """Compares the translation of set ``s`` with its sweep at ``freqs``,
    every symbol, NumPy and numexpr.  Returns {contender: largest relative
    difference}; raises AssertionError past ``tolerance``."""
    model = model or ArrayModel(s.records())
    freqs = np.asarray(freqs, float)
    values, names = s.sweep(freqs)
    found = {}
    contenders = [("numpy", model.numpy_function(names))]
    if numexpr is not None:
        contenders.append(("numexpr", model.numexpr_function(names)))
    for label, fn in contenders:
        columns = fn(freqs)
        worst = max(agreement(values[:, j], columns[j]) for j in range(len(names)))
        found[label] = worst
        if not worst <= tolerance:
            bad = next(names[j] for j in range(len(names))
                       if not agreement(values[:, j], columns[j]) <= tolerance)
            raise AssertionError(f"{label} translation disagrees with the library at {bad} "
                                 f"(relative difference {worst:.3g})")
    return found


def check_draws(s, varied, draws, outputs, model=None, tolerance=1e-10):
    """Compares the translation with varied inputs against the library's
    values with those inputs set, one draw at a time (the set is restored)."""
    model = model or ArrayModel(s.records(), varied)
    saved = {name: s.expression(name) for name in varied}
    expected = np.empty((len(draws), len(outputs)))
    try:
        for k, row in enumerate(draws):
            for name, value in zip(varied, row):
                s[name] = float(value)
            expected[k] = [s[o] for o in outputs]
    finally:
        for name, text in saved.items():
            s.define(name, text)
    found = {}
    contenders = [("numpy", model.numpy_function(outputs))]
    if numexpr is not None:
        contenders.append(("numexpr", model.numexpr_function(outputs)))
    for label, fn in contenders:
        columns = fn(s.frequency, *[np.asarray(draws[:, j], float) for j in range(len(varied))])
        worst = max(agreement(expected[:, j], columns[j]) for j in range(len(outputs)))
        found[label] = worst
        if not worst <= tolerance:
            raise AssertionError(f"{label} translation with {', '.join(varied)} varied "
                                 f"disagrees with the library (relative difference {worst:.3g})")
    return found


def main():
    import rfsym
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("file")
    p.add_argument("--show", action="store_true", help="print the NumPy translation")
    a = p.parse_args()
    with rfsym.open(a.file) as s:
        model = ArrayModel(s.records())
        if a.show:
            print(model.numpy_source(s.keys()[-3:]))
        try:
            found = check(s, np.linspace(0.5, 10.0, 5), model)
        except AssertionError as e:
            print(f"{a.file}: {e}", file=sys.stderr)
            return 1
    print(", ".join(f"{k}: largest relative difference {v:.3g}" for k, v in found.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())

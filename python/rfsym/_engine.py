"""Engines and sets: the Python face of the engine handle.

An Engine owns one native engine (its set slots, the unit codes, the last
error, the frequency FREQ() answers).  Calls on one engine are serialised by
its lock; different engines share nothing and may run on different threads.
A Set is a mapping from symbol names to values in list order.
"""
from __future__ import annotations

import inspect
import math
import os
import re
import threading
from typing import Iterator, NamedTuple

from . import _args
from . import _errors
from . import _native

_OK = 0
_NO = 31
_NO_SYMBOL = 30
_NAN = float("nan")
_KINDS = ("definition", "header", "comment", "blank")
_OUTCOMES = ("none", "defined", "kept", "dropped")
# A table number written as a number where FREQTAB is called: the tables a
# read can be checked against without evaluating anything.
_LITERAL_TABLE = re.compile(r"\bFREQTAB\s*\(\s*([0-9]+)\s*[,)]", re.IGNORECASE)
_MAX_LISTED = 12  # lines a read warning lists by name


class ReadLine(NamedTuple):
    """What a read of a symbol file did with one of its lines.

    ``kind`` is "definition", "header", "comment" or "blank"; ``outcome``
    "defined", "kept" (a symbol without a value, NaN: its evaluation failed
    at the frequency the file was read at), "dropped" (no symbol), or "none"
    for a line that defines nothing.  ``code`` says why a line was kept or
    dropped (0 for a defined line), with ``message`` and ``reason``;
    ``offset`` is the byte of the line where it arose (-1: not known).
    ``warning`` is a code that did not stop the definition (20 an unknown
    function, 101 to 109 a table that failed, taken as 0), ``warning_text``
    the function or the table file.  ``missing`` is the name a line uses
    that was not there (code 7)."""
    line: int
    kind: str
    outcome: str
    code: int
    offset: int
    warning: int
    name: str
    missing: str
    message: str
    reason: str
    warning_text: str

    def describe(self) -> str:
        """The line's trouble in a few words, naming it and its symbol."""
        what = f"line {self.line}" + (f" {self.name!r}" if self.name else "")
        if self.outcome in ("kept", "dropped"):
            why = self.message + (f": {self.reason}" if self.reason else "")
            if self.code == 7 and self.missing:
                why = f"uses {self.missing!r}, " + (
                    "which has no value" if self.outcome == "kept" else "which is not defined")
            state = "not computed (NaN)" if self.outcome == "kept" else "dropped"
            return f"{what} {state}: {why}"
        if self.warning == 20:
            return f"{what}: unknown function {self.warning_text or '?'}, taken as 0"
        if 101 <= self.warning <= 109:
            return f"{what}: frequency table {self.warning_text or '?'} failed, taken as 0"
        if self.warning == 8:
            return f"{what}: division by zero, taken as 0"
        return f"{what}: the value is not a finite number"


class Record(NamedTuple):
    """One symbol as the set holds it."""
    name: str
    value: float
    expression: str
    comment: str


def _split_comment(stored: str) -> tuple[str, str]:
    """The stored text "expr;comment" as (expression, comment)."""
    expression, _, comment = stored.partition(";")
    return expression.strip(), comment.strip()


def _number_text(value: float) -> str:
    """A value as definition text, 15 significant digits (the engine's rule)."""
    text = format(float(value), ".15g")
    return "0" if text == "-0" else text


class Engine:
    """An engine of its own: sets opened in it are invisible to every other."""

    def __init__(self) -> None:
        self._native = _native.Engine()
        self._lock = threading.RLock()
        self._scratch: Set | None = None
        # The slots of sets collected without close(): a set's finaliser may
        # run inside any call, so it only files its slot here, and the next
        # open or new closes it.
        self._orphans: list[int] = []

    # -- sets
    def open(self, path: str | os.PathLike, *, frequency: float = 0.0,
             frequency_unit: str | float | None = None, keep_failing: bool = True,
             functions: str | None = None) -> "Set":
        """Opens a symbol file into a new set.

        A missing file gives an empty set bound to that name (a later save
        creates it).  A line whose only fault is that it cannot be evaluated
        at ``frequency`` (ASIN(fc/FREQ()) below fc) is kept as a symbol with
        the value NaN, and so is a line that only uses such a symbol, so the
        set has the same symbols at every frequency and a save writes every
        line back; other lines that do not define are dropped.  What the
        read did is ``s.read_report()``; one RfsymWarning names the lines
        dropped, kept or warned and the tables read outside their rows.

        Parameters
        ----------
        path : str or os.PathLike
            The symbol file (its frequency tables are the files beside it
            with the same stem and the endings .fr0 to .fr9).
        frequency : float, default 0.0
            What FREQ() answers while the file is read and evaluated, in the
            set's frequency unit.
        frequency_unit : {"Hz", "kHz", "MHz", "GHz"}, float or None
            The unit the set's FREQ() and its frequency tables are written
            in, or a factor to hertz; a sweep needs it to take an
            skrf.Frequency.  The file does not record it.
        keep_failing : bool, default True
            Keep the lines that only fail at ``frequency`` as symbols valued
            NaN; False drops them, as the engine's plain read does.
        functions : str or None
            A library of functions to switch on for the engine first ("rf",
            see ``use_functions``); None switches none on.

        Returns
        -------
        Set
            The new set, open until ``close()`` (or the end of a ``with``).

        Raises
        ------
        FileError
            The file exists but cannot be read.
        ValueError, TypeError
            An argument of the wrong kind (a non-finite frequency, an
            unknown unit).

        Examples
        --------
        >>> import rfsym
        >>> with rfsym.Engine().open("examples/patch/patch.sym", frequency=2.45) as s:
        ...     print(len(s), round(s["L"], 3))
        14 28.713
        """
        if functions is not None:
            self.use_functions(functions)
        return self._open(path, frequency, frequency_unit, keep_failing, report=True)

    def _open(self, path, frequency, frequency_unit, keep_failing, report) -> "Set":
        path = _args.path(path)
        frequency = _args.real(frequency, "frequency")
        unit = _args.frequency_unit(frequency_unit)
        flags = _native.OPEN_KEEP_FAILING if keep_failing else 0
        with self._lock:
            self._release_orphans()
            self._native.frequency = frequency
            status, index = self._native.open(path, flags)
            self._check(status)
            self._native.last_error()  # the read report says what each line did
        s = Set(self, index, path, frequency, unit, flags)
        if report:
            s._read_done()
        return s

    def new(self, *, frequency_unit: str | float | None = None) -> "Set":
        """An empty set, bound to no file.

        Parameters
        ----------
        frequency_unit : {"Hz", "kHz", "MHz", "GHz"}, float or None
            The unit of the set's FREQ(), as for ``open``.

        Returns
        -------
        Set
            An empty set; ``save()`` raises FileError until ``save_as``.

        Examples
        --------
        >>> import rfsym
        >>> s = rfsym.Engine().new()
        >>> s.define("w", "2*3")
        6.0
        >>> len(s)
        1
        """
        unit = _args.frequency_unit(frequency_unit)
        with self._lock:
            self._release_orphans()
            status, index = self._native.new()
            self._check(status)
        return Set(self, index, None, 0.0, unit)

    # -- functions
    def define_function(self, name: str, fn, *, nargs=None, vectorized: bool = False,
                        pure: bool = False) -> None:
        """Adds a function to the engine's language: ``name(...)`` in any
        text of its sets calls ``fn``, as a built-in is called.

        Sweeps and Monte Carlo runs of the engine's sets call it too.  It
        is called with the interpreter lock taken: in a threaded run the
        calls take turns (see docs/python.md).  An exception it raises
        fails the evaluation and is raised again, with its traceback, to
        the caller of the evaluation, sweep or Monte Carlo run.

        Parameters
        ----------
        name : str
            The function's name (a letter first, then letters, digits or
            "_"; matched without regard to case); not a built-in's.
        fn : callable
            Takes the call's arguments as floats and returns a float.
        nargs : int, (int, int) or None
            The number of arguments a call must have, or its least and most
            (at most 17); None counts the parameters of ``fn``.  A call with
            another count fails with code 36.
        vectorized : bool, default False
            ``fn`` takes NumPy arrays and returns one; it is called with
            arrays of the points a call has (one, as the engine evaluates a
            point at a time) and the first value it returns is taken.
        pure : bool, default False
            The same arguments always give the same value, so a set
            recalculates incrementally over it.

        Raises
        ------
        ExpressionSyntaxError, DefinitionError
            The name is no valid name (code 24), or a built-in's (code 37).
        ValueError, TypeError
            ``nargs`` or ``fn`` of the wrong kind.

        Examples
        --------
        >>> import math, rfsym
        >>> e = rfsym.Engine()
        >>> e.define_function("DB", lambda x: 20 * math.log10(x))
        >>> e.evaluate("DB(100)")
        40.0
        """
        _args.text(name, "function name")
        if not callable(fn):
            raise TypeError(f"fn must be callable, not {type(fn).__name__}")
        least, most = _function_counts(fn, nargs)
        with self._lock:
            self._check(self._native.define_function(name, least, most, fn, bool(vectorized),
                                                     bool(pure)))

    def remove_function(self, name: str) -> bool:
        """Removes a function ``define_function`` added; a call of it then
        counts as an unknown function (0, with a warning).

        Parameters
        ----------
        name : str
            The function's name (any case).

        Returns
        -------
        bool
            False when no function of that name was defined.

        Examples
        --------
        >>> import rfsym
        >>> e = rfsym.Engine()
        >>> e.define_function("twice", lambda x: 2 * x)
        >>> e.remove_function("TWICE"), e.remove_function("twice")
        (True, False)
        """
        _args.text(name, "function name")
        with self._lock:
            status = self._native.remove_function(name)
            if status == _NO:
                return False
            self._check(status)
        return True

    def use_functions(self, library: str) -> None:
        """Switches on a library of functions for the engine: "rf" (the
        hyperbolic and rounding functions, dB conversions, special
        functions, line and waveguide formulas; docs/functions.md).

        Parameters
        ----------
        library : str
            The library's name.

        Raises
        ------
        ValueError
            There is no library of that name.

        Examples
        --------
        >>> import rfsym
        >>> e = rfsym.Engine()
        >>> e.use_functions("rf")
        >>> e.evaluate("SQR(3)")
        9.0
        """
        _args.text(library, "library")
        with self._lock:
            status = self._native.use_functions(library)
            if status == _NO:
                raise ValueError(f"there is no function library {library!r} (there is 'rf')")
            self._check(status)

    def _release_orphans(self) -> None:
        """Closes the slots of the sets collected since the last call."""
        while self._orphans:
            self._native.close(self._orphans.pop())
        self._native.last_error()


    # -- the pieces every call shares
    def _check(self, status: int, **where) -> None:
        """Raises for a failed status, with the reason from the last error."""
        if status == _OK:
            return
        code, message = self._native.last_error()
        if code == _native.FUNCTION_FAILED:
            self._native.raise_pending()  # a Python function's own exception
        if code == 0 or code in _errors.WARNING_CODES:
            raise _errors.error_for(status, "", **where)
        raise _errors.error_for(code, message, **self._where(code, where))

    def _outcome(self, **where) -> None:
        """Raises for a failure held in the last error, warns for a warning."""
        code, message = self._native.last_error()
        if code == _native.FUNCTION_FAILED:
            self._native.raise_pending()
        if _errors.is_failure(code):
            raise _errors.error_for(code, message, **self._where(code, where))
        if code:
            _errors.warn_for(code, message, **self._where(code, where))

    def _where(self, code: int, where: dict) -> dict:
        """The caller's details completed by the engine's: the position, the
        reason, the symbol that failed or warned, the table file."""
        position, reason, symbol, file = self._native.diagnostics(code)
        return {**where, "position": position, "reason": reason,
                "symbol": symbol or where.get("symbol"), "file": file}

    def _scratch_set(self) -> "Set":
        if self._scratch is None:
            self._scratch = self.new()
        return self._scratch

    # -- text services (they need a set only to be named)
    def evaluate(self, text: str, **params: float) -> float:
        """Evaluates an expression that belongs to no set.

        Parameters
        ----------
        text : str
            The expression.
        **params : float
            Values for the names the expression uses.

        Returns
        -------
        float
            The value.

        Raises
        ------
        ExpressionSyntaxError
            The text is no expression.
        UndefinedNameError
            It uses a name that has no value.
        EvaluationError
            It cannot be evaluated (SQRT(-1), ...).

        Examples
        --------
        >>> import rfsym
        >>> rfsym.evaluate("2*x + 1", x=3)
        7.0
        """
        _args.text(text, "expression")
        return self._scratch_set().evaluate(text, **params)

    def type_expression(self, text: str) -> int:
        """What kind of expression ``text`` is.

        Parameters
        ----------
        text : str
            The expression.

        Returns
        -------
        int
            0 a number or nothing, 1 a single name, 2 numbers, operators and
            built-ins only, 3 it uses other names.

        Examples
        --------
        >>> import rfsym
        >>> [rfsym.type_expression(t) for t in ("4.5", "er", "SQRT(2)*3", "er+1")]
        [0, 1, 2, 3]
        """
        _args.text(text, "expression")
        scratch = self._scratch_set()
        with self._lock:
            status, kind = self._native.type_expression(scratch._index, text)
            self._check(status)
        return kind

    def contains_name(self, text: str, name: str) -> bool:
        """Whether ``text`` holds a whole-name occurrence of ``name``.

        Parameters
        ----------
        text : str
            The expression searched.
        name : str
            The name looked for (a part of a longer name does not count).

        Returns
        -------
        bool

        Examples
        --------
        >>> import rfsym
        >>> rfsym.contains_name("er+1", "er"), rfsym.contains_name("eeff+1", "er")
        (True, False)
        """
        _args.text(text, "expression")
        _args.text(name)
        scratch = self._scratch_set()
        with self._lock:
            status = self._native.contains_name(scratch._index, name, text)
            if status not in (_OK, _NO):
                self._check(status)
        return status == _OK

    def replace_name(self, text: str, old: str, new: str) -> str:
        """``text`` with every whole-name occurrence of ``old`` made ``new``.

        Parameters
        ----------
        text : str
            The expression (a left-hand side and a comment are dropped from
            the result).
        old, new : str
            The name replaced and its replacement.

        Returns
        -------
        str
            The new text; ``text`` itself when ``old`` does not occur.

        Examples
        --------
        >>> import rfsym
        >>> rfsym.replace_name("er+eeff*er", "er", "epsr")
        'epsr+eeff*epsr'
        """
        _args.text(text, "expression")
        _args.text(old)
        _args.text(new)
        scratch = self._scratch_set()
        with self._lock:
            status, result = self._native.replace_name(scratch._index, old, new, text)
            if status == _NO:  # nothing to replace: the text as it stands
                return text
            self._check(status)
        return result

    def reduce_expression(self, text: str) -> tuple[str, str, int]:
        """Splits the first token off ``text``.

        Parameters
        ----------
        text : str
            The expression.

        Returns
        -------
        tuple of (str, str, int)
            (rest, token, kind): kind 0 a number, 1 a name or nothing, 2
            anything longer.
        """
        _args.text(text, "expression")
        with self._lock:
            status, record = self._native.reduce_expression(text)
            self._check(status)
        _, rest, token, kind = record.split("|")
        return rest, token, int(kind)


class Set:
    """A symbol set: an ordered mapping of names to values.

    Sets come from ``rfsym.open``, ``rfsym.new`` or an Engine's ``open`` and
    ``new``; a set is a context manager that closes it on leaving (nothing is
    saved).  ``s[name]`` is a value, ``s[name] = v`` gives one, iterating
    yields Record(name, value, expression, comment) in list order.

    Examples
    --------
    >>> import rfsym
    >>> s = rfsym.new()
    >>> s["a"] = 2
    >>> s.define("b", "a*10 ; ten times a")
    20.0
    >>> s["a"] = 3
    >>> s["b"], s.comment("b"), list(s.keys())
    (30.0, 'ten times a', ['a', 'b'])
    """

    def __init__(self, engine: Engine, index: int, path: str | None, frequency: float,
                 frequency_unit: float | None = None, flags: int = 0):
        self._engine = engine
        self._index = index
        self._path = path
        self._frequency = frequency
        self._frequency_unit = frequency_unit
        self._flags = flags
        self._closed = False
        # After a recalculation failed: the list position it stopped at and
        # the error.  The values from there on are of no frequency (the
        # failing symbol holds 0, the later ones an older frequency's), so
        # they read NaN until a recalculation gets past that point.
        self._stale_from: int | None = None
        self._failure: _errors.Error | None = None
        # The symbols the last read kept without a value: {name: ReadLine}.
        self._kept: dict[str, ReadLine] = {}

    def __del__(self) -> None:
        # A set dropped without close() gives its slot back to the engine.
        try:
            if not self._closed:
                self._closed = True
                self._engine._orphans.append(self._index)
        except AttributeError:  # __init__ did not finish
            pass

    # -- life
    def __enter__(self) -> "Set":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def close(self) -> None:
        """Closes the set; nothing is saved.  Closing twice is harmless."""
        if not self._closed:
            with self._engine._lock:
                self._engine._native.close(self._index)
            self._closed = True

    @property
    def closed(self) -> bool:
        """Whether close() was called."""
        return self._closed

    @property
    def engine(self) -> Engine:
        """The engine that holds the set."""
        return self._engine

    @property
    def path(self) -> str | None:
        """The file the set is bound to (None for a set from Engine.new())."""
        return self._path

    def __repr__(self) -> str:
        state = "closed" if self._closed else f"{len(self)} symbols"
        return f"<rfsym.Set {self._path or '(no file)'}: {state}>"

    def _repr_html_(self) -> str:
        """The set as a table of its symbols, for notebooks."""
        from ._display import set_html
        return set_html(self)

    def _native(self):
        if self._closed:
            raise _errors.SetClosedError(32, "the set is closed")
        native = self._engine._native
        native.frequency = self._frequency
        return native

    def _run(self, call, *args, symbol: str | None = None, text: str | None = None,
             frequency: float | None = None):
        """A call whose outcome the engine leaves in the last error."""
        with self._engine._lock:
            native = self._native()
            native.last_error()
            result = call(native, *args)
            status = result[0] if isinstance(result, tuple) else result
            where = {"symbol": symbol, "text": text}
            if frequency is not None:
                where["frequency"] = frequency
            self._engine._check(status, **where)
            self._engine._outcome(**where)
        return result

    # -- the mapping
    def __getitem__(self, name: str) -> float:
        """The value of ``name``; NaN where it was not computed (see
        reason())."""
        _args.text(name)
        with self._engine._lock:
            native = self._native()
            status, value = native.value(self._index, name)
            if status == _NO_SYMBOL:
                raise self._unknown(name)
            if status != _OK:
                self._engine._check(status, symbol=name)
            if self._stale_from is not None and self._position(native, name) >= self._stale_from:
                return _NAN
        return value

    def _position(self, native, name: str) -> int:
        status, position = native.index(self._index, name)
        return position if status == _OK else -1

    def _unknown(self, name: str, **where) -> _errors.UndefinedNameError:
        """The error for a name no symbol of the set bears, naming the line
        of the last read that would have defined it, or the names close to
        it."""
        native = self._native()
        native.last_error()
        known = [row[0] for row in native.records(self._index) if row[0]]
        dropped = {line.name: line for line in self.read_report()
                   if line.outcome == "dropped" and line.name}
        return _errors.unknown_name(name, known, dropped, **where)

    def reason(self, name: str) -> str | None:
        """Why ``name`` has no value (reads NaN): the recalculation that
        failed before it, or the line kept without a value when the file
        was read; None when its value is computed."""
        _args.text(name)
        with self._engine._lock:
            native = self._native()
            status, value = native.value(self._index, name)
            if status == _NO_SYMBOL:
                raise self._unknown(name)
            self._engine._check(status, symbol=name)
            if self._stale_from is not None and self._position(native, name) >= self._stale_from:
                e = self._failure
                why = e.message + (f": {e.reason}" if e.reason else "")
                return (f"not computed: the recalculation at FREQ {e.frequency:g} "
                        f"failed at {e.symbol!r} ({why} [code {e.code}])")
            line = self._kept.get(name)
            if line is not None and math.isnan(value):
                return line.describe()
        return None

    @property
    def failure(self) -> "_errors.Error | None":
        """The error of the last recalculation when it failed (the symbols
        from ``failure.symbol`` on read NaN); None once one succeeds."""
        return self._failure

    def __setitem__(self, name: str, value: float) -> None:
        """Gives ``name`` a value.  The engine's setSymbolValue drops a
        symbol's comment with its expression; a commented symbol keeps its
        comment here (the same definition text, the comment after it)."""
        _args.text(name)
        value = float(value)
        if name not in self:
            self.define(name, _number_text(value))
            return
        comment = self.comment(name)
        if comment and math.isfinite(value):
            self._edit(name, lambda n: n.set_expression(self._index, name,
                                                        f"{_number_text(value)} ;{comment}"),
                       symbol=name)
        else:
            self._edit(name, lambda n: n.set_value(self._index, name, value), symbol=name)

    def _edit(self, name: str, call, **where) -> None:
        """A change to the symbol ``name`` that recalculates the symbols
        from it on: when it succeeds from a point at or before the one a
        failed recalculation stopped at, the values are current again."""
        with self._engine._lock:
            position = self._position(self._native(), name)
            self._run(call, **where)
            if self._stale_from is not None and 0 <= position <= self._stale_from:
                self._stale_from, self._failure = None, None

    def __delitem__(self, name: str) -> None:
        """Deletes ``name``; refused (and raising) where the symbols after
        it could then not be recalculated."""
        _args.text(name)
        with self._engine._lock:
            if self._position(self._native(), name) < 0:
                raise self._unknown(name)
            # The set recalculates from the symbol's place, and refuses the
            # deletion where that fails.
            self._edit(name, lambda n: n.delete(self._index, name), symbol=name)

    def __contains__(self, name: object) -> bool:
        """Whether the set has a symbol ``name``."""
        if not isinstance(name, str) or "\0" in name:
            return False
        with self._engine._lock:
            return self._native().is_symbol(self._index, name) == _OK

    def __len__(self) -> int:
        """The number of symbols."""
        with self._engine._lock:
            status, count = self._native().count(self._index)
            self._engine._check(status)
        return count

    def __iter__(self) -> Iterator[Record]:
        """The symbols in list order, as records."""
        return iter(self.records())

    def records(self) -> list[Record]:
        """The symbols in list order; values not computed are NaN."""
        with self._engine._lock:
            rows = self._native().records(self._index)
            stale = len(rows) if self._stale_from is None else self._stale_from
        return [Record(name, value if i < stale else _NAN, *_split_comment(stored))
                for i, (name, value, stored) in enumerate(rows)]

    def keys(self) -> list[str]:
        """The names of the symbols, in list order."""
        return [r.name for r in self.records()]

    def values(self) -> list[float]:
        """The values of the symbols, in list order (NaN: not computed)."""
        return [r.value for r in self.records()]

    def items(self) -> list[tuple[str, float]]:
        """(name, value) pairs, in list order."""
        return [(r.name, r.value) for r in self.records()]

    def get(self, name: str, default=None):
        """The value of ``name``, or ``default`` where there is no such
        symbol."""
        try:
            return self[name]
        except KeyError:
            return default

    def to_dict(self) -> dict[str, float]:
        """{name: value} in list order."""
        return dict(self.items())

    # -- definitions
    def define(self, name: str, expression: str) -> float:
        """Defines ``name`` as ``expression`` (a ";" comment may follow):
        appended when new, redefined in place when it exists.  Returns the
        value."""
        _args.text(name)
        _args.text(expression, "expression")
        if name in self:
            self._edit(name, lambda n: n.set_expression(self._index, name, expression),
                       symbol=name, text=expression)
        else:
            self._run(lambda n: n.add(self._index, name, expression), symbol=name,
                      text=expression)
        return self[name]

    def expression(self, name: str) -> str:
        """The stored expression of ``name``, without its comment."""
        return _split_comment(self._stored(name))[0]

    def comment(self, name: str) -> str:
        """The ";" comment of ``name`` ("" when it has none)."""
        return _split_comment(self._stored(name))[1]

    def _stored(self, name: str) -> str:
        _args.text(name)
        with self._engine._lock:
            status, stored = self._native().expression(self._index, name)
            if status == _NO_SYMBOL:
                raise self._unknown(name)
            self._engine._check(status, symbol=name)
        return stored

    def dependants(self, name: str) -> list[str]:
        """The symbols after ``name`` whose expressions name it directly."""
        _args.text(name)
        with self._engine._lock:
            if self._native().is_symbol(self._index, name) != _OK:
                raise self._unknown(name)
            status, listed = self._native().dependants(self._index, name)
            self._engine._check(status, symbol=name)
        return listed.split(",") if listed else []

    def recalculate(self) -> None:
        """Evaluates every symbol again at the set's frequency.  A failure
        raises, naming the symbol and the frequency; that symbol and the
        ones after it then read NaN until a recalculation succeeds."""
        with self._engine._lock:
            try:
                self._run(lambda n: n.recalculate(self._index), frequency=self._frequency)
            except _errors.Error as e:
                position = self._position(self._native(), e.symbol) if e.symbol else -1
                self._stale_from = position if position >= 0 else 0
                self._failure = e
                raise
            self._stale_from, self._failure = None, None

    @property
    def frequency(self) -> float:
        """What FREQ() answers for this set; setting it recalculates."""
        return self._frequency

    @frequency.setter
    def frequency(self, value: float) -> None:
        self._frequency = _args.real(value, "frequency")
        self.recalculate()

    @property
    def frequency_unit(self) -> float | None:
        """The unit FREQ() and the frequency tables of this set are written
        in, as a factor to hertz (1e9 for GHz); None when it was not given.
        Set it as open() takes it: "Hz", "kHz", "MHz", "GHz" or a factor."""
        return self._frequency_unit

    @frequency_unit.setter
    def frequency_unit(self, value) -> None:
        self._frequency_unit = _args.frequency_unit(value)

    @property
    def units(self) -> tuple[int, int, int, int, int]:
        """The five unit codes (engine-wide; saved in every file's header)."""
        with self._engine._lock:
            status, units = self._native().units(self._index)
            self._engine._check(status)
        return units

    @units.setter
    def units(self, codes) -> None:
        codes = [_args.c_int(c, "unit code") for c in codes]
        if len(codes) != 5:
            raise ValueError(f"there are five unit codes, not {len(codes)}")
        with self._engine._lock:
            self._engine._check(self._native().set_units(self._index, codes))

    # -- files
    def save(self) -> None:
        """Writes the set to its file; the old file is replaced only once the
        new one is whole."""
        self._run(lambda n: n.save(self._index), text=self._path)

    def save_as(self, path: str | os.PathLike) -> None:
        """Binds the set to ``path`` and saves it there."""
        path = _args.path(path)
        self._path = path
        self._run(lambda n: n.save_as(self._index, path), text=path)

    def reload(self, *, keep_failing: bool | None = None) -> None:
        """Reads the set's file again, replacing every symbol, and warns as
        open() does.  ``keep_failing`` as for open (None: as the set was
        opened)."""
        flags = self._flags if keep_failing is None else (
            _native.OPEN_KEEP_FAILING if keep_failing else 0)
        with self._engine._lock:
            self._engine._check(self._native().reload(self._index, flags))
            self._engine._native.last_error()
            self._flags = flags
            self._read_done()

    def read_report(self) -> list[ReadLine]:
        """What the set's last read (open, reload) did, one ReadLine per line
        of the file; empty for a set that was never read."""
        with self._engine._lock:
            status, rows = self._native().read_report(self._index)
            self._engine._check(status)
        return [ReadLine(line, _KINDS[kind] if 0 <= kind < 4 else str(kind),
                         _OUTCOMES[outcome] if 0 <= outcome < 4 else str(outcome),
                         code, offset, warning, *texts)
                for line, kind, outcome, code, offset, warning, *texts in rows]

    def _read_done(self) -> None:
        """After a read: the values are those of the read, and one warning
        names what did not read cleanly."""
        self._stale_from, self._failure = None, None
        report = self.read_report()
        self._kept = {line.name: line for line in report if line.outcome == "kept"}
        values = {r.name: r.value for r in self.records()}
        troubled = [line for line in report if line.outcome in ("kept", "dropped")
                    or (line.outcome == "defined" and (
                        line.warning or not math.isfinite(values.get(line.name, 0.0))))]
        held = self._tables_held()
        if not troubled and not held:
            return
        parts = [line.describe() for line in troubled[:_MAX_LISTED]]
        if len(troubled) > _MAX_LISTED:
            parts.append(f"and {len(troubled) - _MAX_LISTED} more lines (see read_report())")
        for file, (first, last) in held.items():
            edge = "first" if self._frequency < first else "last"
            parts.append(f"table {file} has rows from {first:g} to {last:g}: FREQ "
                         f"{self._frequency:g} is held at its {edge} row")
        counts = {o: sum(line.outcome == o for line in troubled) for o in ("dropped", "kept")}
        head = ", ".join(f"{n} line{'s' if n != 1 else ''} {o}" for o, n in counts.items() if n)
        message = (f"{self._path} read at FREQ {self._frequency:g}"
                   + (f" ({head})" if head else "") + ": " + "; ".join(parts))
        _errors.warn(_errors.ReadWarning(message, troubled, held, self._frequency,
                                         file=self._path or ""))

    def _tables_held(self) -> dict[str, tuple[float, float]]:
        """The tables the set names by number whose rows do not reach its
        frequency: {table file: (first, last)}."""
        f = self._frequency
        return {file: (first, last) for file, (first, last) in self._table_ranges().items()
                if not min(first, last) <= f <= max(first, last)}

    def _table_ranges(self) -> dict[str, tuple[float, float]]:
        """The first and last frequency of each table the set names by a
        number in a FREQTAB call: {table file: (first, last)}.  Only tables
        that exist are asked (a missing one is a warning of its line
        already), and only those named: a table is read when it is used."""
        from ._model import table_files, table_stem
        numbers = sorted({int(m.group(1)) for r in self.records()
                          for m in _LITERAL_TABLE.finditer(r.expression)})
        files = table_files(table_stem(self._path)) if numbers else {}
        ranges = {}
        with self._engine._lock:
            native = self._native()
            for number in numbers:
                if number not in files:
                    continue
                status, first, last = native.table_range(self._index, number)
                native.last_error()
                if status == _OK:
                    ranges[os.path.basename(files[number])] = (first, last)
        return ranges

    # -- evaluation
    def evaluate(self, text: str, **params: float) -> float:
        """Evaluates ``text`` against the set, with names bound to values
        (a parameter hides a symbol of the same name)."""
        _args.text(text, "expression")
        names = [_args.text(k) for k in params]
        values = [_args.real(params[k], f"value of {k!r}") for k in names]
        _, value = self._run(lambda n: n.evaluate(self._index, text, names, values), text=text)
        return value

    # -- the set as a whole: its snapshot and what check finds in it
    def snapshot(self):
        """The set as a self-contained model: its text and the frequency
        tables beside its file."""
        from ._model import Model
        return Model.from_set(self)

    def check(self, *, frequency: float | None = None, start: float | None = None,
              stop: float | None = None, points: int | None = None):
        """What ``rfsym check`` finds in the set as it is now.

        Unsaved changes are included.  Runs the command-line tool (the one
        RFSYM_TOOL names, else rfsym on PATH).

        Parameters
        ----------
        frequency : float, optional
            Check the set at this one frequency.
        start, stop : float, optional
            Check it at ``points`` frequencies from ``start`` to ``stop``.
        points : int, optional
            The number of frequencies from ``start`` to ``stop`` (21).
            With none of these, the set runs at each row of the tables it
            reads.

        Returns
        -------
        list of Finding
            Records (line, column, severity, symbol, message, kind, file).

        Raises
        ------
        FileNotFoundError
            There is no tool to run.
        """
        from ._check import check
        model = self.snapshot()
        return check(model, frequency=frequency, start=start, stop=stop, points=points,
                     names=model.names or (), shown_path=self._path)

    # sweep() and monte_carlo() run on a snapshot and engines of their own:
    # _set_runs.py gives them to the class, so that the engine needs no runs.

    def solve(self, goals, vary, frequency=None, tol=None, keep=False):
        """The value of one symbol that brings another to a goal.

        The engine brackets the goal between the bounds and narrows the
        bracket (TOMS 748); each trial value is held in the varied symbol
        exactly.  The set is left as it was unless ``keep``.

        Parameters
        ----------
        goals : mapping of str to float
            The target symbol and its goal: ``{"Z0": 50}``.
        vary : mapping of str to (float, float)
            The symbol varied, one whose expression is a single number and
            that stands above the target, with its bounds: ``{"W": (0.1, 10)}``.
        frequency : float, optional
            What FREQ() answers while solving; the set's frequency when None.
        tol : float, optional
            Stop once the bracket is this narrow; None (or 0): as narrow as
            doubles allow.
        keep : bool, default False
            Give the varied symbol the value found (its comment kept) and
            recalculate the set at its frequency.

        Returns
        -------
        Solution
            ``symbol``, ``value``, ``iterations`` (the trial values taken),
            ``target``, ``goal``, ``reached`` (the target at ``value``) and
            ``frequency``.

        Raises
        ------
        SolveError
            The bounds do not bracket the goal (code 40), no convergence
            (41), or a symbol that cannot be varied (42).
        EvaluationError
            A symbol failed at a trial value: ``symbol`` names it, ``hint``
            gives the value.
        UndefinedNameError
            A name the set does not have.

        Examples
        --------
        >>> import rfsym
        >>> s = rfsym.new()
        >>> s.define("L", "10 ; length, mm")
        10.0
        >>> s.define("theta", "L*L")
        100.0
        >>> r = s.solve({"theta": 2}, vary={"L": (0, 10)})
        >>> round(r.value, 12), s["L"]
        (1.414213562373, 10.0)
        """
        from ._solve import solve
        return solve(self, goals, vary, frequency, tol, keep)


# ---- the default engine: one per thread, as an engine is one thread's -------

_local = threading.local()


def default_engine() -> Engine:
    """This thread's default engine (made at its first use)."""
    engine = getattr(_local, "engine", None)
    if engine is None:
        engine = _local.engine = Engine()
    return engine


def open(path: str | os.PathLike, *, frequency: float = 0.0,  # noqa: A001
         frequency_unit: str | float | None = None, keep_failing: bool = True,
         functions: str | None = None) -> Set:
    return default_engine().open(path, frequency=frequency, frequency_unit=frequency_unit,
                                 keep_failing=keep_failing, functions=functions)


def _function_counts(fn, nargs) -> tuple[int, int]:
    """The least and most arguments of a function: from ``nargs`` (an int
    or a pair), else from the parameters of ``fn``."""
    if nargs is None:
        try:
            params = inspect.signature(fn).parameters.values()
        except (TypeError, ValueError):
            raise TypeError("give nargs: the parameters of fn cannot be read") from None
        if any(p.kind is inspect.Parameter.VAR_POSITIONAL for p in params):
            required = sum(1 for p in params if p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD)
                           and p.default is p.empty)
            return max(required, 1), 17
        positional = [p for p in params if p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD)]
        required = sum(1 for p in positional if p.default is p.empty)
        return required, len(positional)
    if isinstance(nargs, bool):
        raise TypeError("nargs is an int or a (least, most) pair, not a bool")
    if isinstance(nargs, int):
        return nargs, nargs
    try:
        least, most = nargs
    except (TypeError, ValueError):
        raise TypeError(f"nargs is an int or a (least, most) pair, not {nargs!r}") from None
    if isinstance(least, bool) or isinstance(most, bool) or not (
            isinstance(least, int) and isinstance(most, int)):
        raise TypeError(f"nargs is an int or a (least, most) pair, not {nargs!r}")
    return least, most


def new(*, frequency_unit: str | float | None = None) -> Set:
    return default_engine().new(frequency_unit=frequency_unit)


def _default_engine_doc(function, method) -> None:
    """Gives a function of the default engine the docstring of its Engine
    method."""
    first, _, rest = inspect.cleandoc(method.__doc__).partition("\n")
    function.__doc__ = (f"{first}\n\nOn this thread's default engine (see Engine.{method.__name__})."
                        f"\n{rest}")


def evaluate(text: str, **params: float) -> float:
    return default_engine().evaluate(text, **params)


def type_expression(text: str) -> int:
    return default_engine().type_expression(text)


def contains_name(text: str, name: str) -> bool:
    return default_engine().contains_name(text, name)


def replace_name(text: str, old: str, new: str) -> str:
    return default_engine().replace_name(text, old, new)


def reduce_expression(text: str) -> tuple[str, str, int]:
    return default_engine().reduce_expression(text)


class Waveguide(NamedTuple):
    """Inner sizes (mm) of the standard waveguides for a frequency (GHz)."""
    a: float
    b: float
    r: float


def waveguide(frequency: float) -> Waveguide:
    """The standard rectangular (a x b) and circular (radius r) waveguide
    for ``frequency``, as A_RECT, B_RECT and R_CIRC give them."""
    f = _args.positive(frequency, "frequency in GHz")
    return Waveguide(*(evaluate(f"{fn}(f)", f=f) for fn in ("A_RECT", "B_RECT", "R_CIRC")))


for _function, _method in ((open, Engine.open), (new, Engine.new), (evaluate, Engine.evaluate),
                           (type_expression, Engine.type_expression),
                           (contains_name, Engine.contains_name),
                           (replace_name, Engine.replace_name),
                           (reduce_expression, Engine.reduce_expression)):
    _default_engine_doc(_function, _method)
del _function, _method

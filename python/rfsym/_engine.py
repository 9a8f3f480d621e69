"""Engines and sets: the Python face of the engine handle.

An Engine owns one native engine (256 set slots, the unit codes, the last
error, the frequency FREQ() answers).  Calls on one engine are serialised by
its lock; different engines share nothing and may run on different threads.
A Set is a mapping from symbol names to values in list order.
"""
from __future__ import annotations

import math
import os
import threading
from typing import Iterator, NamedTuple

from . import _args
from . import _errors
from . import _native

_OK = 0
_NO = 31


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
             frequency_unit: str | float | None = None) -> "Set":
        """Opens a symbol file into a new set, evaluated at ``frequency``.

        A missing file gives an empty set bound to that name (a later save
        creates it); lines that do not define are dropped, as the engine
        reads files.  ``frequency_unit`` is the unit the set's FREQ() and
        its frequency tables are written in ("Hz", "kHz", "MHz", "GHz" or a
        factor to hertz); a sweep needs it to take an skrf.Frequency.
        """
        path = _args.path(path)
        frequency = _args.real(frequency, "frequency")
        unit = _args.frequency_unit(frequency_unit)
        with self._lock:
            self._release_orphans()
            self._native.frequency = frequency
            status, index = self._native.open(path)
            self._check(status)
            self._native.last_error()  # a dropped line leaves nothing of interest
        return Set(self, index, path, frequency, unit)

    def new(self, *, frequency_unit: str | float | None = None) -> "Set":
        """An empty set without a file (``frequency_unit`` as for open)."""
        unit = _args.frequency_unit(frequency_unit)
        with self._lock:
            self._release_orphans()
            status, index = self._native.new()
            self._check(status)
        return Set(self, index, None, 0.0, unit)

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
        if code == 0 or code in _errors.WARNING_CODES:
            raise _errors.error_for(status, "", **where)
        raise _errors.error_for(code, message, **self._where(code, where))

    def _outcome(self, **where) -> None:
        """Raises for a failure held in the last error, warns for a warning."""
        code, message = self._native.last_error()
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
        """Evaluates free text, with names bound to values."""
        _args.text(text, "expression")
        return self._scratch_set().evaluate(text, **params)

    def type_expression(self, text: str) -> int:
        """0 a number or nothing, 1 a single name, 2 numbers, operators and
        built-ins only, 3 it uses other names."""
        _args.text(text, "expression")
        scratch = self._scratch_set()
        with self._lock:
            status, kind = self._native.type_expression(scratch._index, text)
            self._check(status)
        return kind

    def contains_name(self, text: str, name: str) -> bool:
        """Whether ``text`` holds a whole-name occurrence of ``name``."""
        _args.text(text, "expression")
        _args.text(name)
        scratch = self._scratch_set()
        with self._lock:
            status = self._native.contains_name(scratch._index, name, text)
            if status not in (_OK, _NO):
                self._check(status)
        return status == _OK

    def replace_name(self, text: str, old: str, new: str) -> str:
        """``text`` with every whole-name occurrence of ``old`` made ``new``
        (a left-hand side and a comment are dropped from the result)."""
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
        """The first token of ``text``: (rest, token, kind), kind 0 a number,
        1 a name or nothing, 2 anything longer."""
        _args.text(text, "expression")
        with self._lock:
            status, record = self._native.reduce_expression(text)
            self._check(status)
        _, rest, token, kind = record.split("|")
        return rest, token, int(kind)


class Set:
    """A symbol set: an ordered mapping of names to values, a context manager
    that closes the set on leaving."""

    def __init__(self, engine: Engine, index: int, path: str | None, frequency: float,
                 frequency_unit: float | None = None):
        self._engine = engine
        self._index = index
        self._path = path
        self._frequency = frequency
        self._frequency_unit = frequency_unit
        self._closed = False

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
        return self._closed

    @property
    def engine(self) -> Engine:
        return self._engine

    @property
    def path(self) -> str | None:
        """The file the set is bound to (None for a set from Engine.new())."""
        return self._path

    def __repr__(self) -> str:
        state = "closed" if self._closed else f"{len(self)} symbols"
        return f"<rfsym.Set {self._path or '(no file)'}: {state}>"

    def _native(self):
        if self._closed:
            raise _errors.SetClosedError(32, "the set is closed")
        native = self._engine._native
        native.frequency = self._frequency
        return native

    def _run(self, call, *args, symbol: str | None = None, text: str | None = None):
        """A call whose outcome the engine leaves in the last error."""
        with self._engine._lock:
            native = self._native()
            native.last_error()
            result = call(native, *args)
            status = result[0] if isinstance(result, tuple) else result
            where = {"symbol": symbol, "text": text}
            self._engine._check(status, **where)
            self._engine._outcome(**where)
        return result

    # -- the mapping
    def __getitem__(self, name: str) -> float:
        _args.text(name)
        with self._engine._lock:
            status, value = self._native().value(self._index, name)
            if status != _OK:
                self._engine._check(status, symbol=name)
        return value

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
            self._run(lambda n: n.set_expression(self._index, name,
                                                 f"{_number_text(value)} ;{comment}"),
                      symbol=name)
        else:
            self._run(lambda n: n.set_value(self._index, name, value), symbol=name)

    def __delitem__(self, name: str) -> None:
        _args.text(name)
        self._run(lambda n: n.delete(self._index, name), symbol=name)

    def __contains__(self, name: object) -> bool:
        if not isinstance(name, str) or "\0" in name:
            return False
        with self._engine._lock:
            return self._native().is_symbol(self._index, name) == _OK

    def __len__(self) -> int:
        with self._engine._lock:
            status, count = self._native().count(self._index)
            self._engine._check(status)
        return count

    def __iter__(self) -> Iterator[Record]:
        """The symbols in list order, as records."""
        return iter(self.records())

    def records(self) -> list[Record]:
        with self._engine._lock:
            rows = self._native().records(self._index)
        return [Record(name, value, *_split_comment(stored)) for name, value, stored in rows]

    def keys(self) -> list[str]:
        return [r.name for r in self.records()]

    def values(self) -> list[float]:
        return [r.value for r in self.records()]

    def items(self) -> list[tuple[str, float]]:
        return [(r.name, r.value) for r in self.records()]

    def get(self, name: str, default=None):
        try:
            return self[name]
        except KeyError:
            return default

    def to_dict(self) -> dict[str, float]:
        return dict(self.items())

    # -- definitions
    def define(self, name: str, expression: str) -> float:
        """Defines ``name`` as ``expression`` (a ";" comment may follow):
        appended when new, redefined in place when it exists.  Returns the
        value."""
        _args.text(name)
        _args.text(expression, "expression")
        if name in self:
            self._run(lambda n: n.set_expression(self._index, name, expression),
                      symbol=name, text=expression)
        else:
            self._run(lambda n: n.add(self._index, name, expression), symbol=name,
                      text=expression)
        return self[name]

    def expression(self, name: str) -> str:
        """The stored expression of ``name``, without its comment."""
        return _split_comment(self._stored(name))[0]

    def comment(self, name: str) -> str:
        return _split_comment(self._stored(name))[1]

    def _stored(self, name: str) -> str:
        _args.text(name)
        with self._engine._lock:
            status, stored = self._native().expression(self._index, name)
            self._engine._check(status, symbol=name)
        return stored

    def dependants(self, name: str) -> list[str]:
        """The symbols after ``name`` whose expressions name it directly."""
        _args.text(name)
        with self._engine._lock:
            status, listed = self._native().dependants(self._index, name)
            self._engine._check(status, symbol=name)
        return listed.split(",") if listed else []

    def recalculate(self) -> None:
        self._run(lambda n: n.recalculate(self._index))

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

    def reload(self) -> None:
        """Reads the set's file again, replacing every symbol."""
        with self._engine._lock:
            self._engine._check(self._native().reload(self._index))
            self._engine._native.last_error()

    # -- evaluation
    def evaluate(self, text: str, **params: float) -> float:
        """Evaluates ``text`` against the set, with names bound to values
        (a parameter hides a symbol of the same name)."""
        _args.text(text, "expression")
        names = [_args.text(k) for k in params]
        values = [_args.real(params[k], f"value of {k!r}") for k in names]
        _, value = self._run(lambda n: n.evaluate(self._index, text, names, values), text=text)
        return value

    # -- whole-set runs (see _runs.py)
    def snapshot(self):
        """The set as a self-contained model: its text and the frequency
        tables beside its file."""
        from ._model import Model
        return Model.from_set(self)

    def sweep(self, freqs, symbols=None, *, threads: int = 1, unit: float | None = None):
        """The symbols recalculated at each of ``freqs``: an array in the
        set's unit (divided by ``unit`` first when it is given), or an
        skrf.Frequency, converted from hertz into the set's frequency_unit.
        ``threads`` engines share the work (at most MAX_THREADS)."""
        from ._runs import sweep
        return sweep(self.snapshot(), freqs, symbols, threads=threads, unit=unit)

    def monte_carlo(self, n: int, vary, outputs, *, seed=None, threads: int = 1):
        from ._runs import monte_carlo
        return monte_carlo(self.snapshot(), n, vary, outputs, seed=seed, threads=threads)


# ---- the default engine: one per thread, as an engine is one thread's -------

_local = threading.local()


def default_engine() -> Engine:
    """This thread's default engine (made at its first use)."""
    engine = getattr(_local, "engine", None)
    if engine is None:
        engine = _local.engine = Engine()
    return engine


def open(path: str | os.PathLike, *, frequency: float = 0.0,  # noqa: A001
         frequency_unit: str | float | None = None) -> Set:
    return default_engine().open(path, frequency=frequency, frequency_unit=frequency_unit)


def new(*, frequency_unit: str | float | None = None) -> Set:
    return default_engine().new(frequency_unit=frequency_unit)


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

"""Errors and warnings: the engine's codes turned into Python exceptions.

One table maps each code to its family; everything that reads the last error
goes through raise_for() and warn_for(), so a code means the same wherever
it comes from.
"""
from __future__ import annotations

import difflib
import os
import sys
import warnings

from . import _native

_PACKAGE = os.path.dirname(os.path.abspath(__file__)) + os.sep

class _WarningCodes:
    """The codes that leave a value in place (a function that is not a
    built-in, a frequency table that failed), as the library tells them."""

    def __contains__(self, code) -> bool:
        try:
            return bool(_native.is_warning(int(code)))
        except (TypeError, ValueError, OverflowError):
            return False


WARNING_CODES = _WarningCodes()


def _details(e, code, message, symbol, position, text, reason, file, frequency=None,
             hint="") -> None:
    """The details an error and a warning both carry."""
    e.code, e.message, e.symbol, e.position = code, message, symbol, position
    e.text, e.reason, e.file = text, reason, file
    e.frequency, e.hint = frequency, hint


class Error(Exception):
    """A failed engine call: the code, the message and where it happened.

    ``symbol`` names the symbol concerned: the one whose definition or
    recalculation failed where the engine tells it, else the one the call was
    given; ``text`` is the text given; ``position`` the character offset of
    the failure in it (or in the failing symbol's stored expression after a
    recalculation), None where the engine does not know it; ``reason`` the
    engine's short reason where the message says little ("Syntax error");
    ``frequency`` what FREQ() answered when a recalculation failed (None
    for other calls); ``hint`` what the package adds, such as the names
    close to one that no symbol bears.
    """

    def __init__(self, code: int, message: str, symbol: str | None = None,
                 position: int | None = None, text: str | None = None,
                 reason: str = "", file: str = "", frequency: float | None = None,
                 hint: str = ""):
        _details(self, code, message, symbol, position, text, reason, file, frequency, hint)
        super().__init__(code, message)

    def __str__(self) -> str:
        return describe(self)


class UndefinedNameError(Error, KeyError):
    """A name that no symbol bears (also a KeyError, as a mapping raises)."""

    __str__ = Error.__str__


class ExpressionSyntaxError(Error):
    """A definition or an expression the language does not accept."""


class EvaluationError(Error):
    """A well-formed expression that cannot be evaluated (division by zero,
    an argument out of range)."""


class DefinitionError(Error):
    """A change the set refuses: a name that exists, a symbol still used,
    an insertion or rename after which the set no longer recalculates."""


class FileError(Error):
    """A symbol file that cannot be written (25) or read (26), or a frequency
    table that fails."""


class SetClosedError(Error):
    """The set was closed (or the engine holds no such set)."""


def describe(e) -> str:
    """message: reason [code N] (symbol 'x', in 'text', at 4, file 'm.fr2',
    FREQ 5); hint"""
    where = []
    if e.symbol:
        where.append(f"symbol {e.symbol!r}")
    if e.text is not None:
        where.append(f"in {e.text!r}")
    if getattr(e, "position", None) is not None:
        where.append(f"at {e.position}")
    if e.file:
        where.append(f"file {e.file!r}")
    if getattr(e, "frequency", None) is not None:
        where.append(f"FREQ {e.frequency:g}")
    head = e.message or "error"
    if e.reason:
        head += f": {e.reason}"
    if e.code:
        head += f" [code {e.code}]"
    hint = getattr(e, "hint", "")
    return head + (f" ({', '.join(where)})" if where else "") + (f"; {hint}" if hint else "")


class RfsymWarning(UserWarning):
    """A success that left a warning: an unknown function counted as 0, or a
    frequency table that failed and counted as 0 (``file`` is the table file
    it tried)."""

    def __init__(self, code: int, message: str, symbol: str | None = None,
                 text: str | None = None, position: int | None = None, reason: str = "",
                 file: str = "", frequency: float | None = None, hint: str = ""):
        _details(self, code, message, symbol, position, text, reason, file, frequency, hint)
        super().__init__(describe(self))


class ReadWarning(RfsymWarning):
    """What a read of a symbol file (open, reload) did not do cleanly, in one
    warning: ``lines`` holds the ReadLine records of the lines dropped, kept
    without a value, or defined with a warning or a value that is not a
    finite number; ``symbols`` their names; ``held`` the tables read at a
    frequency outside their rows, as {table file: (first, last)};
    ``frequency`` the frequency the file was read at."""

    def __init__(self, message: str, lines, held, frequency: float, file: str = ""):
        self.lines = list(lines)
        self.symbols = [line.name for line in self.lines if line.name]
        self.held = dict(held)
        code = next((line.code or line.warning for line in self.lines
                     if line.code or line.warning), 0)
        super().__init__(code, message)  # the message names the file and the frequency
        self.file, self.frequency = file, frequency


class SolveError(Error):
    """A solve that found no value: the goal not bracketed by the bounds
    (40), no convergence (41), or a symbol that cannot be varied (42)."""


# code -> family; codes not listed are plain Error.
_FAMILY = {
    7: UndefinedNameError, 30: UndefinedNameError,
    **{c: ExpressionSyntaxError for c in (1, 2, 3, 4, 5, 6, 9, 10, 19, 22, 24, 99)},
    8: EvaluationError, 23: EvaluationError, 29: EvaluationError, 35: EvaluationError,
    36: EvaluationError, 37: DefinitionError,
    13: DefinitionError, 15: DefinitionError, 16: DefinitionError, 17: DefinitionError,
    25: FileError, 26: FileError, 28: FileError, **{c: FileError for c in range(101, 110)},
    32: SetClosedError,
    40: SolveError, 41: SolveError, 42: SolveError,
}

# Fallback messages for statuses that leave no last error of their own.
_STATUS_MESSAGE = {
    30: "no such symbol",
    32: "the set is closed",
    33: f"all {_native.MAX_SETS} set slots are in use",
    34: "invalid argument",
    99: "the expression is empty",
}


def error_for(code: int, message: str = "", **where) -> Error:
    """The exception for a code, of its family."""
    message = message or _STATUS_MESSAGE.get(code, "")
    return _FAMILY.get(code, Error)(code, message, **where)


def unknown_name(name: str, known, dropped=None, message: str = "no such symbol",
                 **where) -> UndefinedNameError:
    """The error for a name no symbol bears, with what may have been meant:
    the line that would have defined it and why it was dropped (``dropped``
    maps names to ReadLine records of the last read), or the names closest
    to it."""
    hint = ""
    line = (dropped or {}).get(name)
    if line is not None:
        why = line.message + (f": {line.reason}" if line.reason else "")
        hint = f"line {line.line} of the file defined it and was dropped ({why})"
    else:
        known = list(known)
        folded = [k for k in known if k.lower() == name.lower()]
        close = folded + [k for k in difflib.get_close_matches(name, known, n=3, cutoff=0.6)
                          if k not in folded]
        if close:
            hint = "did you mean " + " or ".join(repr(k) for k in close[:3]) + "?"
    where.setdefault("symbol", name)
    return UndefinedNameError(30, message, hint=hint, **where)


def is_failure(code: int) -> bool:
    return code != 0 and code not in WARNING_CODES


def user_level() -> int:
    """The stacklevel of the first caller outside this package, so that a
    warning points at the user's line."""
    frame, level = sys._getframe(1), 1
    while frame is not None and frame.f_code.co_filename.startswith(_PACKAGE):
        frame, level = frame.f_back, level + 1
    return level


def warn(warning: RfsymWarning) -> None:
    warnings.warn(warning, stacklevel=user_level())


def warn_for(code: int, message: str, **where) -> None:
    """A Python warning for a warning code; nothing for any other code."""
    if code in WARNING_CODES:
        warn(RfsymWarning(code, message, **where))

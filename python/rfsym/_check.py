"""Set.check(): the findings of the command-line tool's ``check`` for a set
as it is in memory.

There is one implementation of the checks, the tool's.  The set's text is
written to a private directory beside links to the tables of its file (the
way local runs see it), ``rfsym check --format json`` reads it there, and its
findings come back as records.  The tool is the one named by the
environment variable RFSYM_TOOL, else ``rfsym`` on PATH.
"""
from __future__ import annotations

import json
import math
import os
import shutil
import subprocess
from typing import NamedTuple

from . import _args


class Finding(NamedTuple):
    """One finding of check.  ``line`` and ``column`` (1-based, the column
    counted in bytes) place it in the set's text as save() writes it (the
    header line is line 1, the first symbol line 2), or in the table file
    ``file`` names (the set's file, None for a set without one);
    ``symbol`` is the symbol of that line (None in a table); ``severity`` is "error", "warning" or "info"; ``kind`` a short
    stable word ("arguments", "recalculation", "not-finite", ...)."""
    line: int
    column: int
    severity: str
    symbol: str | None
    message: str
    kind: str
    file: str | None


def tool_path(user: str = "Set.check()") -> str:
    """The rfsym tool to run, or a FileNotFoundError that says what to
    install; ``user`` names what runs it in that message."""
    named = os.environ.get("RFSYM_TOOL")
    if named:
        if os.path.isfile(named) and os.access(named, os.X_OK):
            return named
        raise FileNotFoundError(
            f"{user} runs the rfsym command-line tool: RFSYM_TOOL names {named!r}, "
            "which is not an executable file")
    found = shutil.which("rfsym")
    if found:
        return found
    raise FileNotFoundError(
        f"{user} runs the rfsym command-line tool, which is not on PATH: install it (the rfsym "
        "Debian package, or cmake --install of a build with RFSYM_BUILD_TOOL=ON), or set RFSYM_TOOL "
        "to its path")


def _number(value, what: str) -> str:
    value = _args.real(value, what)
    if not math.isfinite(value):
        raise ValueError(f"{what} must be finite, not {value!r}")
    return repr(value)


def check(model, *, frequency=None, start=None, stop=None, points=None,
          names=(), shown_path: str | None = None) -> list[Finding]:
    """The findings of the tool's check for ``model`` (a Model), at
    ``frequency``, or at ``points`` frequencies from ``start`` to ``stop``,
    or else at the rows of the tables it reads.  ``names`` are the symbols
    in list order, for the records' ``symbol``; ``shown_path`` the set's
    file, which the messages name in place of the private copy."""
    if frequency is not None and (start is not None or stop is not None):
        raise ValueError("give frequency, or start and stop, not both")
    if (start is None) != (stop is None):
        raise ValueError("start and stop go together")
    if points is not None and start is None:
        raise ValueError("points goes with start and stop")
    tool = tool_path()
    arguments = [tool, "check", "--format", "json"]
    if frequency is not None:
        arguments += ["-f", _number(frequency, "frequency")]
    if start is not None:
        arguments += ["--from", _number(start, "start"), "--to", _number(stop, "stop")]
        if points is not None:
            count = _args.count(points, "points")
            if count < 1:
                raise ValueError(f"points must be 1 or more, not {count}")
            arguments += ["--points", str(count)]
    # The libraries of functions the model's engine switched on; the tool
    # cannot see functions defined in Python: their calls are unknown to it.
    for library in (model.functions.libraries() if model.functions is not None else ()):
        arguments += ["--functions", library]
    with model.written() as path:
        arguments.append(path)
        run = subprocess.run(arguments, capture_output=True, env=_environment(), check=False)
        copy = path[:-len(".sym")]
    if run.returncode not in (0, 1):
        raise RuntimeError(f"rfsym check failed (exit {run.returncode}): "
                           f"{run.stderr.decode('utf-8', 'replace').strip()}")
    try:
        rows = json.loads(run.stdout.decode("utf-8", "surrogateescape"))
    except ValueError as e:
        raise RuntimeError(f"rfsym check wrote no findings it can read: {e}") from None
    stem = shown_path[:-len(".sym")] if shown_path and shown_path.endswith(".sym") else shown_path
    findings = []
    for row in rows:
        file = row.get("file") or ""
        message = row.get("message", "")
        if stem:
            message = message.replace(copy, stem)
        in_set = file == path
        symbol = None
        line = int(row.get("line", 1))
        if in_set and 2 <= line < 2 + len(names):
            symbol = names[line - 2]
        shown_file = shown_path if in_set else (file.replace(copy, stem) if stem else file)
        findings.append(Finding(line, int(row.get("column", 1)), row.get("severity", "error"), symbol,
                                message, row.get("kind", ""), shown_file))
    return findings


def _environment() -> dict[str, str]:
    """The tool's environment: this one, its messages in the C locale's words."""
    env = dict(os.environ)
    env["LC_ALL"] = "C"
    return env

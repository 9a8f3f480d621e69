"""A model that travels: a set's text with the frequency tables it reads.

Worker engines (threads here, processes on other machines) open a model from
a private directory where it is written out, so they see the set as it is in
memory, unsaved changes included.  A table is read when an evaluation asks
for it, as the engine reads tables: the model written here reaches the
tables beside the set's file through links, and a model for other machines
carries the contents of the tables its runs asked for (see dask.py).
"""
from __future__ import annotations

import atexit
import collections
import contextlib
import dataclasses
import functools
import hashlib
import os
import re
import shutil
import tempfile
import threading
from dataclasses import dataclass, field
from typing import Iterator

_TABLE = re.compile(r"\.fr(0|[1-9][0-9]*)\Z")
_ENCODING = {"encoding": "utf-8", "errors": "surrogateescape"}


def table_stem(path: str | None) -> str:
    """The set file's name without its extension, as table names are built:
    a last "." after the last "\\" or ":" (and "/") ends the stem."""
    path = path or ""
    cut = max(path.rfind("."), path.rfind("\\"), path.rfind(":"), path.rfind("/"))
    return path[:cut] if cut >= 0 and path[cut] == "." else path


def table_files(stem: str | None) -> dict[int, str]:
    """The frequency table files named after ``stem``: {number: path}.  They
    are listed, not read."""
    if not stem:
        return {}
    directory, base = os.path.split(stem)
    tables = {}
    with contextlib.suppress(FileNotFoundError, NotADirectoryError, PermissionError):
        for entry in os.scandir(directory or "."):
            if entry.name.startswith(base + ".fr") and entry.is_file():
                m = _TABLE.search(entry.name[len(base):])
                if m and entry.name[len(base):] == m.group(0):
                    tables[int(m.group(1))] = entry.path
    return tables


def source_of(path: str | None) -> str | None:
    """Where the tables of a set bound to ``path`` are: the absolute stem."""
    stem = table_stem(os.fsdecode(path)) if path else ""
    return os.path.abspath(stem) if stem else None


@functools.lru_cache(maxsize=64)
def header_line(units: tuple[int, ...]) -> str:
    """The header line of a symbol file with these unit codes, as the engine
    writes it: an empty set of an engine of its own, saved to a private file
    (the codes are engine-wide, so the caller's engine needs no free slot)."""
    from . import _native
    engine = _native.Engine()
    status, index = engine.new()
    if status == 0:
        status = engine.set_units(index, list(units))
    with tempfile.TemporaryDirectory(prefix="rfsym-") as directory:
        file = os.path.join(directory, "header.sym")
        if status == 0:
            status = engine.save_as(index, file)
        if status != 0 or not os.path.exists(file):
            code, message = engine.last_error()
            raise RuntimeError(f"the engine did not write a header line: {message} [code {code}]")
        with open(file, "rb") as f:
            line = f.readline()
    return line.rstrip(b"\r\n").decode("ascii") + "\n"


@dataclass(frozen=True)
class Model:
    """A symbol set as text, with its frequency tables.

    ``tables`` holds table contents by number; ``table_source`` the stem
    (an absolute path without extension) of the table files of this
    machine that the model reads where ``tables`` has no such number, when
    an evaluation asks for them.  ``frequency`` is what FREQ() answered when
    the model was taken (it opens there); ``frequency_unit`` the unit
    FREQ() is written in, as a factor to hertz (None: not known); ``count``
    the number of symbols it must define again (-1: not known, for a model
    read from a file); ``names`` the symbols' names in list order where
    they are known (None: open the model to learn them).
    """
    text: str
    tables: dict[int, bytes] = field(default_factory=dict)
    frequency: float = 0.0
    count: int = -1
    names: tuple[str, ...] | None = None
    frequency_unit: float | None = None
    table_source: str | None = None
    # The engine whose functions the runs of the model register on their
    # engines (None: it had none); it stays on this machine.
    functions: object = field(default=None, compare=False, repr=False)

    @classmethod
    def from_set(cls, s) -> "Model":
        """The set ``s`` as it is now (unsaved changes included), reading
        the tables beside its file where it asks for them."""
        engine = s.engine
        with engine._lock:
            native = s._native()
            rows = native.records(s._index)
            status, units = native.units(s._index)
            engine._check(status)
        header = header_line(units)
        names = tuple(name for name, _, _ in rows if name)  # a cleared symbol is not saved
        lines = [f"{name}={stored}\n" for name, _, stored in rows if name]
        functions = engine._native if engine._native.has_functions() else None
        return cls(header + "".join(lines), {}, s.frequency, len(names), names,
                   s.frequency_unit, source_of(s.path), functions)

    @classmethod
    def from_file(cls, path: str | os.PathLike, *, frequency: float = 0.0,
                  frequency_unit: str | float | None = None) -> "Model":
        """The symbol file ``path`` as it is on disk, opened at ``frequency``
        (``frequency_unit`` as for rfsym.open), reading the tables beside it
        where it asks for them."""
        from . import _args
        path = _args.path(path)
        frequency = _args.real(frequency, "frequency")
        unit = _args.frequency_unit(frequency_unit)
        with open(path, **_ENCODING) as f:
            text = f.read()
        return cls(text, {}, frequency, frequency_unit=unit, table_source=source_of(path))

    def with_tables(self, numbers) -> "Model":
        """The model carrying the contents of the tables ``numbers`` too, read
        from table_source (those that are not there stay out); table_source
        is dropped, as other machines cannot reach it."""
        tables = dict(self.tables)
        files = table_files(self.table_source)
        for number in numbers:
            if number not in tables and number in files:
                with open(files[number], "rb") as f:
                    tables[number] = f.read()
        return dataclasses.replace(self, tables=tables, table_source=None)

    def write(self, directory: str | os.PathLike, name: str = "model") -> str:
        """Writes the model as ``name``.sym with its tables beside it, and
        links to the table files of table_source; returns the symbol file's
        path."""
        base = os.path.join(os.fspath(directory), name)
        with open(base + ".sym", "w", newline="\n", **_ENCODING) as f:
            f.write(self.text)
        for number, contents in self.tables.items():
            with open(f"{base}.fr{number}", "wb") as f:
                f.write(contents)
        for number, source in table_files(self.table_source).items():
            if number not in self.tables:
                os.symlink(source, f"{base}.fr{number}")
        return base + ".sym"

    def digest(self) -> str:
        """A hash of what the model reads: its text, its tables, and where
        its table files are; equal digests open as the same set."""
        h = hashlib.sha1(self.text.encode("utf-8", "surrogateescape"))
        for number in sorted(self.tables):
            h.update(b"\0%d\0" % number + hashlib.sha1(self.tables[number]).digest())
        if self.table_source:
            # The links follow the files; a table file added later needs one.
            h.update(b"\0source\0" + os.fsencode(self.table_source))
            h.update(repr(sorted(table_files(self.table_source))).encode())
        return h.hexdigest()

    @contextlib.contextmanager
    def written(self) -> Iterator[str]:
        """The model as a file of a private directory, for the time of the
        block (see _Written)."""
        with _written.use(self) as path:
            yield path


class _Written:
    """The models written out for the engines of this process: one private
    directory, a file set per model named after its contents, so a model
    swept again is not written again and a file never changes while an
    engine reads it.  The oldest unused ones go beyond KEEP; the directory
    goes at exit."""

    KEEP = 32

    def __init__(self):
        self._lock = threading.Lock()
        self._directory = None
        self._files = collections.OrderedDict()  # digest -> number of users

    def _root(self) -> str:
        if self._directory is None:
            self._directory = tempfile.mkdtemp(prefix="rfsym-")
            atexit.register(shutil.rmtree, self._directory, True)
        return self._directory

    @contextlib.contextmanager
    def use(self, model: "Model") -> Iterator[str]:
        key = model.digest()
        with self._lock:
            root = self._root()
            if key not in self._files:
                model.write(root, key)
                self._files[key] = 0
            self._files[key] += 1
            self._files.move_to_end(key)
            self._forget(root)
        try:
            yield os.path.join(root, key + ".sym")
        finally:
            with self._lock:
                self._files[key] -= 1

    def _forget(self, root: str) -> None:
        idle = [k for k, users in self._files.items() if users == 0]
        for key in idle[:max(0, len(self._files) - self.KEEP)]:
            del self._files[key]
            for name in os.listdir(root):
                if name.startswith(key + "."):
                    os.unlink(os.path.join(root, name))


_written = _Written()

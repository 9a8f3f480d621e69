"""A model that travels: a set's text with the frequency tables it reads.

Worker engines (threads here, processes on other machines) open a model from
a private directory where it is written out, so they need no path of the
host's and see the set as it is in memory, unsaved changes included.
"""
from __future__ import annotations

import atexit
import collections
import contextlib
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


def read_tables(path: str | None) -> dict[int, bytes]:
    """Every frequency table file beside the set file: {number: contents}."""
    stem = table_stem(path)
    directory, base = os.path.split(stem)
    tables = {}
    with contextlib.suppress(FileNotFoundError, NotADirectoryError):
        for entry in os.scandir(directory or "."):
            if entry.name.startswith(base + ".fr") and entry.is_file():
                m = _TABLE.search(entry.name[len(base):])
                if m and entry.name[len(base):] == m.group(0):
                    with open(entry.path, "rb") as f:
                        tables[int(m.group(1))] = f.read()
    return tables


@dataclass(frozen=True)
class Model:
    """A symbol set as text, with its frequency tables (contents, not paths).

    ``frequency`` is what FREQ() answered when the model was taken (it opens
    there); ``count`` the number of symbols it must define again (-1: not
    known, for a model read from a file); ``names`` the symbols' names in
    list order where they are known (None: open the model to learn them).
    """
    text: str
    tables: dict[int, bytes] = field(default_factory=dict)
    frequency: float = 0.0
    count: int = -1
    names: tuple[str, ...] | None = None

    @classmethod
    def from_set(cls, s) -> "Model":
        engine = s.engine
        with engine._lock:
            native = s._native()
            rows = native.records(s._index)
            status, units = native.units(s._index)
            engine._check(status)
        names = tuple(name for name, _, _ in rows if name)  # a cleared symbol is not saved
        lines = [">" + "".join(f"  {u}" for u in units)]
        lines += [f"{name}={stored}" for name, _, stored in rows if name]
        return cls("\n".join(lines) + "\n", read_tables(s.path), s.frequency, len(names),
                   names)

    @classmethod
    def from_file(cls, path: str | os.PathLike, *, frequency: float = 0.0) -> "Model":
        path = os.fspath(path)
        with open(path, **_ENCODING) as f:
            text = f.read()
        return cls(text, read_tables(path), float(frequency))

    def write(self, directory: str | os.PathLike, name: str = "model") -> str:
        """Writes the model as ``name``.sym with its tables beside it; returns
        the symbol file's path."""
        base = os.path.join(os.fspath(directory), name)
        with open(base + ".sym", "w", newline="\n", **_ENCODING) as f:
            f.write(self.text)
        for number, contents in self.tables.items():
            with open(f"{base}.fr{number}", "wb") as f:
                f.write(contents)
        return base + ".sym"

    def digest(self) -> str:
        h = hashlib.sha1(self.text.encode("utf-8", "surrogateescape"))
        for number in sorted(self.tables):
            h.update(b"\0%d\0" % number + hashlib.sha1(self.tables[number]).digest())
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

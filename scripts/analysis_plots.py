#!/usr/bin/python3
"""Runs the code of docs/analysis.md at the top of the source tree, which
writes the page's charts (docs/analysis-*.png).

    PYTHONPATH=build/default/python scripts/analysis_plots.py

A block marked "python solve" runs only where the package has Set.solve.
"""
import os
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
BLOCK = re.compile(r"^```python\n(.*?)^```", re.S | re.M)


def blocks(text: str) -> list[str]:
    """The page's Python blocks in order, each after as many blank lines as
    stand before it on the page, so that a traceback names the page's own
    line."""
    return ["\n" * text.count("\n", 0, m.start(1)) + m.group(1) for m in BLOCK.finditer(text)]


def main() -> int:
    os.environ.setdefault("MPLBACKEND", "Agg")
    import rfsym
    os.chdir(ROOT)
    namespace: dict = {}
    page = (ROOT / "docs" / "analysis.md").read_text()
    for code in blocks(page):
        exec(compile(code, "docs/analysis.md", "exec"), namespace)  # noqa: S102
    return 0


if __name__ == "__main__":
    sys.exit(main())

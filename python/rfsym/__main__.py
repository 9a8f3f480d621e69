"""``python -m rfsym``: the rfsym command-line tool, from Python.

The arguments go to the tool unchanged (``python -m rfsym check patch.sym``,
``python -m rfsym eval patch.sym L``) and its exit status is the command's.
The tool is the one RFSYM_TOOL names, else ``rfsym`` on PATH, as for
Set.check(); ``python -m rfsym --where`` prints its path.  Without a tool the
command says where to get one and exits with status 2.
"""
from __future__ import annotations

import subprocess
import sys

from ._check import tool_path


def main(argv: list[str] | None = None) -> int:
    """Runs the tool with ``argv`` (sys.argv[1:] when None).

    Returns
    -------
    int
        The tool's exit status; 2 where there is no tool.
    """
    argv = sys.argv[1:] if argv is None else list(argv)
    try:
        tool = tool_path("python -m rfsym")
    except FileNotFoundError as e:
        print(f"python -m rfsym: {e}", file=sys.stderr)
        return 2
    if argv == ["--where"]:
        print(tool)
        return 0
    return subprocess.run([tool, *argv], check=False).returncode


if __name__ == "__main__":
    sys.exit(main())

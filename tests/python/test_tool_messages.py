"""The tool's messages on stderr: one layout for every command, colour only
on a terminal and never with NO_COLOR, and --quiet leaving only the answer."""
import os
import pty
import re
import shutil
import subprocess

import pytest


TOOL = os.environ.get("RFSYM_TOOL") or shutil.which("rfsym")
needs_tool = pytest.mark.skipif(not TOOL, reason="no rfsym tool: RFSYM_TOOL is not set and none is on PATH")

# A kept line without a value, a value that is no number and a dropped line.
SET = "w = 2\nz = SQRT(0-1)\nk = LOG(0)\nbad = (\n"

# rfsym: FILE:LINE:COL: level: text, or rfsym: level: text; a message may be
# followed by a line of text and a caret under a place, both indented.
MESSAGE = re.compile(r"rfsym: (?:(?P<file>.+):(?P<line>[0-9]+):(?P<col>[0-9]+): )?"
                     r"(?P<level>error|warning|note): \S")


def environment(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TERM")}
    env.update(extra)
    return env


def run(args, stdin="", **env):
    return subprocess.run([TOOL, *args], input=stdin.encode(), capture_output=True, check=False,
                          env=environment(**env))


def messages(stderr):
    """The message lines of stderr; every other line is an indented detail."""
    found = []
    for line in stderr.decode(errors="replace").splitlines():
        if line.startswith("  "):
            assert found, "a detail line before any message: " + line
            continue
        m = MESSAGE.fullmatch(line) or MESSAGE.match(line)
        assert m, "not in the message layout: " + repr(line)
        found.append(m)
    return found


CASES = [
    ("show", lambda f: ["show", f], ""),
    ("show-strict", lambda f: ["show", "--strict", f], ""),
    ("eval", lambda f: ["eval", "-s", f, "w+1"], ""),
    ("eval-fails", lambda f: ["eval", "1/0"], ""),
    ("deps", lambda f: ["deps", f, "w"], ""),
    ("deps-missing", lambda f: ["deps", f, "nobody"], ""),
    ("sweep", lambda f: ["sweep", "--from", "1", "--to", "2", "--points", "2", "--unit", "MHz", f], ""),
    ("set", lambda f: ["set", f, "q=3"], ""),
    ("repl", lambda f: ["repl", f], "1 + * 2\nlist --format yaml\nzz + 1\n"),
    ("usage", lambda f: ["evl", "1"], ""),
    ("bad-option", lambda f: ["eval", "--nope", "1"], ""),
    ("missing-file", lambda f: ["show", f + ".none"], ""),
]


@needs_tool
@pytest.mark.parametrize("name,args,stdin", CASES, ids=[c[0] for c in CASES])
def test_every_message_has_the_one_layout(tmp_path, name, args, stdin):
    path = tmp_path / "m.sym"
    path.write_text(SET)
    done = run(args(str(path)), stdin)
    found = messages(done.stderr)
    assert found, "each case says something on stderr"
    for m in found:
        if m["file"] is not None:
            assert m["file"] == str(path) and 1 <= int(m["line"]) <= 4 and int(m["col"]) >= 1


@needs_tool
def test_a_place_in_the_file_is_given_as_file_line_column(tmp_path):
    path = tmp_path / "m.sym"
    path.write_text(SET)
    found = messages(run(["show", str(path)]).stderr)
    placed = {(int(m["line"]), m["level"]) for m in found if m["file"]}
    assert (3, "warning") in placed  # k has no value where the file was read
    strict = messages(run(["eval", "--strict", "-s", str(path), "w"]).stderr)
    assert any(m["file"] == str(path) and m["line"] == "3" and m["level"] == "error" for m in strict)


@needs_tool
def test_quiet_leaves_the_answer_and_the_errors(tmp_path):
    path = tmp_path / "m.sym"
    path.write_text(SET)
    for args in (["show", str(path)], ["eval", "-s", str(path), "w+1"],
                 ["sweep", "--from", "1", "--to", "2", "--points", "2", "--unit", "MHz", str(path)]):
        loud, before, after = run(args), run(["-q", *args]), run([*args, "--quiet"])
        assert loud.stderr, args
        for quiet in (before, after):
            assert (quiet.returncode, quiet.stdout, quiet.stderr) == (loud.returncode, loud.stdout, b""), args
    # An error is no chatter: it stays.
    failed = run(["-q", "eval", "1/0"])
    assert failed.returncode == 1 and [m["level"] for m in messages(failed.stderr)] == ["error"]


def stderr_on_a_terminal(args, **env):
    """stderr of a run whose stderr is a terminal."""
    main, side = pty.openpty()
    try:
        subprocess.run([TOOL, *args], stdout=subprocess.DEVNULL, stderr=side, stdin=subprocess.DEVNULL,
                       env=environment(**env), check=False)
        os.close(side)
        side = -1
        chunks = []
        while True:
            try:
                chunk = os.read(main, 4096)
            except OSError:  # the terminal is closed once read to its end
                break
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)
    finally:
        os.close(main)
        if side >= 0:
            os.close(side)


@needs_tool
def test_colour_only_on_a_terminal_and_never_with_no_color(tmp_path):
    path = tmp_path / "m.sym"
    path.write_text(SET)
    args = ["show", str(path)]
    escape = b"\x1b["
    coloured = stderr_on_a_terminal(args, TERM="xterm")
    assert escape in coloured and b"warning" in coloured
    for env in ({"TERM": "xterm", "NO_COLOR": "1"}, {"TERM": "dumb"}):
        plain = stderr_on_a_terminal(args, **env)
        assert b"warning" in plain and escape not in plain, env
    piped = run(args, TERM="xterm")
    assert b"warning" in piped.stderr and escape not in piped.stderr


@needs_tool
def test_a_long_sweep_draws_a_progress_bar_on_a_terminal_only(tmp_path):
    path = tmp_path / "m.sym"
    path.write_text("w = 2\nz = w*FREQ()\n")
    # 10^5 points times 2 values of w: long enough for a bar however fast.
    args = ["sweep", str(path), "--from", "1", "--to", "2", "--points", "100000", "-p", "w=1:2:2",
            "--symbols", "z", "--csv"]
    drawn = stderr_on_a_terminal(args, TERM="xterm")
    assert re.search(rb"\rrfsym: sweep +[0-9]+% \[[# ]+\]", drawn), drawn[:200]
    assert drawn.endswith(b"\r\x1b[K"), "the bar is cleared at the end"
    assert stderr_on_a_terminal(args, TERM="dumb") == b""
    assert stderr_on_a_terminal(["-q", *args], TERM="xterm") == b""
    piped = run(args, TERM="xterm")
    assert piped.returncode == 0 and piped.stderr == b""
    # A short sweep draws none, even on a terminal.
    short = ["sweep", str(path), "--from", "1", "--to", "2", "--points", "10", "--csv"]
    assert stderr_on_a_terminal(short, TERM="xterm") == b""

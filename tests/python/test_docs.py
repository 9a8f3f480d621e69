"""The sessions shown in docs/python.md and the README run as shown."""
import doctest
import os
import pathlib
import re
import warnings

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BLOCK = re.compile(r"```python\n(.*?)```", re.S)


def sessions(doc):
    text = (ROOT / doc).read_text()
    blocks = [b for b in BLOCK.findall(text) if b.lstrip().startswith(">>>")]
    # A warning shown after a line goes to stderr, not to the doctest's output.
    return "\n".join(line for b in blocks for line in b.splitlines()
                     if not line.startswith("<console>"))


@pytest.mark.parametrize("doc", ["docs/python.md", "README.md"])
def test_sessions_give_what_the_page_shows(doc, monkeypatch):
    monkeypatch.chdir(ROOT)
    test = doctest.DocTestParser().get_doctest(sessions(doc), {}, doc, doc, 0)
    assert test.examples
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        runner.run(test)
    assert runner.failures == 0, f"{runner.failures} of {runner.tries} examples differ"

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


def test_the_analysis_walk_through_runs_and_draws_its_charts(tmp_path, monkeypatch):
    # The page's blocks, one session, as scripts/analysis_plots.py runs them,
    # in a copy of the tree's model so that the charts land here.
    pytest.importorskip("scipy")
    pytest.importorskip("pandas")
    pytest.importorskip("xarray")
    pytest.importorskip("matplotlib")
    import importlib.util
    import shutil
    import rfsym
    spec = importlib.util.spec_from_file_location("analysis_plots", ROOT / "scripts" / "analysis_plots.py")
    script = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(script)
    page = (ROOT / "docs" / "analysis.md").read_text()
    blocks = script.blocks(page)
    assert len(blocks) >= 8
    shutil.copytree(ROOT / "examples" / "patch", tmp_path / "examples" / "patch")
    (tmp_path / "docs").mkdir()
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("MPLBACKEND", "Agg")
    namespace = {}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for code in blocks:
            exec(compile(code, "docs/analysis.md", "exec"), namespace)
    for chart in re.findall(r"\]\((analysis-[a-z]+\.png)\)", page):
        drawn = tmp_path / "docs" / chart
        assert drawn.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n", chart
        assert (ROOT / "docs" / chart).exists(), f"{chart} is not in the tree: run scripts/analysis_plots.py"

"""Tables of sets and run results for notebooks (their ``_repr_html_``).

Every text from a set (names, expressions, comments) is escaped; a value
that was not computed shows as "not computed", never as a number.  Long
tables show their first and last rows around a line that says how many
were left out.
"""
from __future__ import annotations

import html
import math

MAX_ROWS = 60  # rows a table shows before it shows only its ends
_ENDS = 10     # rows shown at each end of a long table


def number(value) -> str:
    value = float(value)
    if math.isnan(value):
        return '<span title="NaN">not computed</span>'
    return html.escape(format(value, ".6g"))


def _rows(count: int):
    """The row indices shown, with None where rows are left out."""
    if count <= MAX_ROWS:
        return list(range(count))
    return list(range(_ENDS)) + [None] + list(range(count - _ENDS, count))


def table(header: list[str], rows, count: int, columns: int, caption: str) -> str:
    """An HTML table of ``count`` rows; ``rows(i)`` gives row i's cells as
    HTML."""
    out = [f"<table><caption>{html.escape(caption)}</caption><thead><tr>"]
    out += [f"<th>{html.escape(h)}</th>" for h in header]
    out.append("</tr></thead><tbody>")
    for i in _rows(count):
        if i is None:
            out.append(f'<tr><td colspan="{columns}">... {count - 2 * _ENDS} rows not shown ...'
                       "</td></tr>")
            continue
        out.append("<tr>" + "".join(f"<td>{cell}</td>" for cell in rows(i)) + "</tr>")
    out.append("</tbody></table>")
    return "".join(out)


def set_html(s) -> str:
    if s.closed:
        return f"<p>{html.escape(repr(s))}</p>"
    records = s.records()
    caption = f"{s.path or '(no file)'}: {len(records)} symbols at FREQ {s.frequency:g}"
    return table(["name", "value", "expression", "comment"],
                 lambda i: (html.escape(records[i].name), number(records[i].value),
                            html.escape(records[i].expression), html.escape(records[i].comment)),
                 len(records), 4, caption)


def sweep_html(r) -> str:
    caption = f"sweep: {len(r.freqs)} points, {r.failures} failed"
    if r.warnings:
        caption += f", {r.warnings} with a warning"
    return table(["FREQ"] + list(r.names),
                 lambda i: [number(r.freqs[i])] + [number(v) for v in r.values[i]],
                 len(r.freqs), len(r.names) + 1, caption)


def monte_carlo_html(r) -> str:
    """A summary per output (mean, standard deviation, range of the draws
    that did not fail), not the draws themselves."""
    import numpy as np
    caption = f"Monte Carlo: {r.n} draws (seed {r.seed}), {r.failures} failed"
    columns = [("input", name, r.inputs[name]) for name in r.inputs]
    columns += [("output", name, r[name]) for name in r]

    def row(i):
        kind, name, x = columns[i]
        x = x[~np.isnan(x)]
        if x.size == 0:
            stats = [number(math.nan)] * 4
        else:
            stats = [number(x.mean()), number(x.std()), number(x.min()), number(x.max())]
        return [html.escape(kind), html.escape(name)] + stats

    return table(["", "symbol", "mean", "std", "min", "max"], row, len(columns), 6, caption)

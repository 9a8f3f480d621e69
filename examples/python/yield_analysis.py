"""A yield analysis of the patch antenna: the substrate's permittivity and
height vary from board to board; what fraction of boards resonate within 1 %
of 2.45 GHz?  The patch's dimensions (W, L) are fixed by the nominal design;
each board's resonance is where the patch is half a wavelength long in its
own effective permittivity.

    python3 examples/python/yield_analysis.py [OUT.png] [DRAWS]
"""
import pathlib
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import rfsym

HERE = pathlib.Path(__file__).resolve().parent
MODEL = HERE.parent / "patch" / "patch.sym"
TARGET = 2.45  # GHz


def main(out: str, n: int) -> None:
    with rfsym.open(MODEL, frequency=TARGET) as s:
        # Freeze the design: the board is cut to the nominal W and L.
        for name in ("W", "L"):
            s[name] = s[name]
        # The board's own effective permittivity and fringing, and the
        # frequency where the cut patch is half a wavelength long.
        s.define("eb", "(er+1)/2+(er-1)/2/SQRT(1+12*h/W) ;effective permittivity of the board")
        s.define("dLb", "0.412*h*(eb+0.3)*(W/h+0.264)/((eb-0.258)*(W/h+0.8)) ;its fringing")
        s.define("f_res", "c/(2*(L+2*dLb)*SQRT(eb)) ;resonance of the board, GHz")
        vary = {"er": rfsym.normal(4.43, 0.05), "h": rfsym.uniform(1.55, 1.65)}
        r = s.monte_carlo(n, vary, ["f_res"], seed=1, threads=4)
    f = r["f_res"]
    good = np.abs(f / TARGET - 1) <= 0.01
    print(f"{r.n} boards, {r.failures} failed to evaluate")
    print(f"f_res mean {np.nanmean(f):.4f} GHz, std {np.nanstd(f) * 1000:.1f} MHz")
    print(f"yield within 1 % of {TARGET} GHz: {good.mean():.1%}")

    fig, ax = plt.subplots(figsize=(7, 4))
    ax.hist(f, bins=80, color="C0", alpha=0.8)
    for edge in (TARGET * 0.99, TARGET * 1.01):
        ax.axvline(edge, color="C3", ls="--", lw=1)
    ax.set_xlabel("resonant frequency (GHz)")
    ax.set_ylabel("boards")
    ax.set_title(f"{r.n} boards, er ~ N(4.43, 0.05), h ~ U(1.55, 1.65) mm\n"
                 f"yield {good.mean():.1%} within 1 % of {TARGET} GHz (dashed)")
    fig.tight_layout()
    fig.savefig(out, dpi=100)
    print(f"wrote {out}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "yield.png",
         int(sys.argv[2]) if len(sys.argv) > 2 else 100_000)

"""The patch antenna of examples/patch swept from 1 to 6 GHz: the measured
permittivity, the effective permittivity and the electrical length of the
patch, plotted with matplotlib.

    python3 examples/python/patch_sweep.py [OUT.png]
"""
import pathlib
import sys

import matplotlib
matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt
import numpy as np

import rfsym

HERE = pathlib.Path(__file__).resolve().parent
MODEL = HERE.parent / "patch" / "patch.sym"


def main(out: str) -> None:
    freqs = np.linspace(1.0, 6.0, 501)
    with rfsym.open(MODEL, frequency=2.45) as s:
        result = s.sweep(freqs, ["erf", "eff", "theta"], threads=4)
    erf, eff, theta = result.values.T
    resonance = freqs[np.argmin(abs(theta - 180))]
    print(f"{len(freqs)} points, {result.failures} failed")
    print(f"erf {erf[0]:.3f} .. {erf[-1]:.3f}, eff {eff[0]:.4f} .. {eff[-1]:.4f}")
    print(f"theta = 180 degrees at {resonance:.3f} GHz")

    fig, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(7, 6))
    top.plot(freqs, erf, label="erf (table patch.fr0)")
    top.plot(freqs, eff, label="eff")
    top.set_ylabel("permittivity")
    top.legend()
    top.grid(True, alpha=0.3)
    bottom.plot(freqs, theta, color="C2")
    bottom.axhline(180, color="grey", lw=0.8, ls="--")
    bottom.axvline(resonance, color="grey", lw=0.8, ls="--")
    bottom.set_ylabel("theta (degrees)")
    bottom.set_xlabel("frequency (GHz)")
    bottom.grid(True, alpha=0.3)
    fig.suptitle(f"patch.sym: sweep 1 to 6 GHz, resonance at {resonance:.3f} GHz")
    fig.tight_layout()
    fig.savefig(out, dpi=100)
    print(f"wrote {out}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "patch_sweep.png")

#!/usr/bin/python3
"""The models of the block comparison: generated chains and a microstrip patch.

    bench/block_models.py DIR [--sizes 1000,10000]

writes DIR/chain_<n>.sym for each size and DIR/patch16.sym.

A chain of n symbols starts with 64 parameters (plain numbers between 0.5 and
1.5).  Of the symbols after them, three in ten depend on the frequency: each
uses FREQ() or a frequency-dependent symbol of the last few, a parameter and
a steady symbol, through SIN, EXP or SQRT in turn.  The other seven use steady
symbols and parameters only.  References go half to one of the last eight
symbols of their kind, half to one of the parameters, so that the chain is
long (the last symbols depend on nearly every earlier one); every form
shrinks what it uses, so the values stay bounded over any chain length.  The generator is seeded: the same size gives the same file.

The patch model is a rectangular microstrip patch on FR-4 in 16 symbols: its
width and length at the design frequency by the transmission-line model, the
characteristic impedance of the feed by the closed-form approximation, and the
frequency dispersion of the effective permittivity (which makes the electrical
length and the dielectric loss depend on FREQ()).  No frequency table: both
the library and the array translations compute every value.
"""
import argparse
import pathlib
import random

PARAMETERS = 64
PATCH_OUTPUTS = ["eeff", "theta", "alphad"]
PATCH_VARIED = ["er", "h", "tand"]

PATCH = """\
f0=2.45 ;design frequency, GHz
c=C0()/1e6 ;speed of light, mm/ns
er=4.43 ;relative permittivity of the substrate
h=1.6 ;substrate height, mm
tand=0.018 ;loss tangent of the substrate
W=c/(2*f0)*SQRT(2/(er+1)) ;patch width, mm
eeff0=(er+1)/2+(er-1)/2/SQRT(1+12*h/W) ;quasi-static effective permittivity
dL=0.412*h*(eeff0+0.3)*(W/h+0.264)/((eeff0-0.258)*(W/h+0.8)) ;fringing extension of each edge, mm
L=c/(2*f0*SQRT(eeff0))-2*dL ;patch length, mm
Z0=120*PI(1)/(SQRT(eeff0)*(W/h+1.393+0.667*LOG(W/h+1.444))) ;impedance of a line of the patch's width, ohm
G=0.6+0.009*Z0 ;dispersion factor
fp=10*Z0/(8*PI(1)*h) ;dispersion frequency, GHz
eeff=er-(er-eeff0)/(1+G*(FREQ()/fp)^2) ;effective permittivity at FREQ
beta=2*PI(1)*FREQ()*SQRT(eeff)/c ;phase constant at FREQ, rad/mm
theta=beta*(L+2*dL)*180/PI(1) ;electrical length of the patch at FREQ, degrees
alphad=27.3*er*(eeff-1)*tand*FREQ()*1000/((er-1)*SQRT(eeff)*c) ;dielectric loss at FREQ, dB/m
"""


def chain(n: int, seed: int = 1) -> str:
    rng = random.Random(seed * 1_000_003 + n)
    lines, steady, varying = [], [], []
    for i in range(min(n, PARAMETERS)):
        lines.append(f"p{i}={rng.uniform(0.5, 1.5):.6f}")
        steady.append(f"p{i}")

    def pick(pool):
        own = len(pool) - PARAMETERS
        if own <= 0 or rng.random() < 0.5:
            return f"p{rng.randrange(PARAMETERS)}"
        return pool[-1 - rng.randrange(min(8, own))]

    for i in range(PARAMETERS, n):
        name = f"s{i}"
        if i % 10 in (0, 3, 6):
            a = varying[-1 - rng.randrange(min(8, len(varying)))] if varying else "FREQ()"
            p, s = f"p{rng.randrange(PARAMETERS)}", pick(steady)
            form = (i // 10) % 3
            if form == 0:
                text = f"0.5*{a}+0.4*{p}*SIN(FREQ()*{s})"
            elif form == 1:
                text = f"{a}*EXP(-0.1*{p})+{s}/(1+FREQ())"
            else:
                text = f"SQRT({a}*{a}+{p})*0.6-0.2*{s}"
            varying.append(name)
        else:
            s1, s2, p = pick(steady), pick(steady), f"p{rng.randrange(PARAMETERS)}"
            if i % 2:
                text = f"({s1}+{s2})*0.4+{p}*0.2"
            else:
                text = f"SIN({s1})*0.5+{s2}*0.4-{p}*0.1"
            steady.append(name)
        lines.append(f"{name}={text}")
    return "\n".join(lines) + "\n"


def chain_outputs(n: int) -> list[str]:
    """The last three frequency-dependent symbols of a chain."""
    return [f"s{i}" for i in range(n - 1, PARAMETERS - 1, -1) if i % 10 in (0, 3, 6)][:3][::-1]


def write(directory, sizes=(1000, 10000)) -> dict[str, pathlib.Path]:
    directory = pathlib.Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    files = {}
    for n in sizes:
        files[f"chain_{n}"] = directory / f"chain_{n}.sym"
        files[f"chain_{n}"].write_text(chain(n))
    files["patch16"] = directory / "patch16.sym"
    files["patch16"].write_text(PATCH)
    return files


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("directory")
    p.add_argument("--sizes", default="1000,10000")
    a = p.parse_args()
    for label, path in write(a.directory, [int(x) for x in a.sizes.split(",")]).items():
        print(f"{label}: {path}")


if __name__ == "__main__":
    main()

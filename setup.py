"""The native part of the rfsym package (the rest is in pyproject.toml).

The extension is self-contained: the library's sources are compiled into it
with hidden visibility, so the module needs no librfsym beside it.
"""
import glob
import os
import re
import sys

from setuptools import setup

try:
    from pybind11.setup_helpers import Pybind11Extension, build_ext
except ImportError:
    sys.exit(
        f"error: building rfsym needs pybind11 for this Python ({sys.executable}), and it has none.\n"
        "  Debian's python3: apt install python3-pybind11 (scripts/deps.sh installs it).\n"
        "  A virtual environment: make it with --system-site-packages, or pip install pybind11 in it.\n"
        "  pip builds without isolation here (pip install --no-build-isolation .), so pybind11 must\n"
        "  be importable by the interpreter that runs pip.")

here = os.path.dirname(os.path.abspath(__file__))


def library_version() -> str:
    """major.minor.patch from RFSYM_VERSION_* in include/rfsym.h, the one
    version of the library, the tool and this package."""
    with open(os.path.join(here, "include", "rfsym.h"), encoding="utf-8") as f:
        header = f.read()
    parts = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        found = re.search(rf"^#define RFSYM_VERSION_{part} +([0-9]+)", header, re.M)
        if not found:
            sys.exit(f"error: include/rfsym.h defines no RFSYM_VERSION_{part}")
        parts.append(found.group(1))
    return ".".join(parts)


def sources():
    library = sorted(glob.glob(os.path.join("src", "**", "*.cpp"), recursive=True))
    return [os.path.join("python", "src", "native.cpp")] + library


native = Pybind11Extension(
    "rfsym._native",
    sources(),
    include_dirs=["include", "src"],
    libraries=["acl"],  # a save hands a file's access control list on
    cxx_std=17,
    extra_compile_args=["-fvisibility=hidden", "-fvisibility-inlines-hidden", "-O2"],
)

setup(version=library_version(), ext_modules=[native], cmdclass={"build_ext": build_ext})

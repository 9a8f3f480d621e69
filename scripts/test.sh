#!/usr/bin/env bash
# Builds and runs every test from a fresh clone: the normal build (with the
# Python package's pytest suite), the same C++ suite under
# AddressSanitizer/LeakSanitizer/UBSan, the engines-on-threads tests under
# ThreadSanitizer, and a short run of each
# fuzz target, and the suite once more under valgrind (about a minute), and
# the Debian packages: built, checked by lintian and, as root, installed,
# upgraded and purged (scripts/deb.sh, a release build of about a minute).
# Installs missing Debian packages first.  RFSYM_SKIP_FUZZ=1 leaves the
# fuzzing out, RFSYM_SKIP_VALGRIND=1 the valgrind run, RFSYM_SKIP_DEB=1 the
# packages.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --workflow --preset default
# The Python suite (pytest under Debian's /usr/bin/python3) runs inside the
# default workflow; a build that left it out has not tested the package.
if ! ctest --test-dir build/default -N -R '^python$' | grep -q 'Total Tests: 1'; then
  echo "the Python tests were not built (RFSYM_BUILD_PYTHON is off?)" >&2
  exit 1
fi
cmake --workflow --preset asan
cmake --workflow --preset tsan
if [ -x scripts/fuzz.sh ] && [ "${RFSYM_SKIP_FUZZ:-0}" != 1 ]; then
  scripts/fuzz.sh smoke
fi
if [ -x scripts/valgrind.sh ] && [ "${RFSYM_SKIP_VALGRIND:-0}" != 1 ]; then
  scripts/valgrind.sh
fi
if [ "${RFSYM_SKIP_DEB:-0}" != 1 ]; then
  scripts/deb.sh
fi

#!/usr/bin/env bash
# Builds and runs every test from a fresh clone: the normal build, the same
# suite under AddressSanitizer/LeakSanitizer/UBSan, the engines-on-threads
# tests under ThreadSanitizer, and a short run of each
# fuzz target, and the suite once more under valgrind (about a minute).
# Installs missing Debian packages first.  RFSYM_SKIP_FUZZ=1 leaves the
# fuzzing out, RFSYM_SKIP_VALGRIND=1 the valgrind run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --workflow --preset default
cmake --workflow --preset asan
cmake --workflow --preset tsan
if [ -x scripts/fuzz.sh ] && [ "${RFSYM_SKIP_FUZZ:-0}" != 1 ]; then
  scripts/fuzz.sh smoke
fi
if [ -x scripts/valgrind.sh ] && [ "${RFSYM_SKIP_VALGRIND:-0}" != 1 ]; then
  scripts/valgrind.sh
fi

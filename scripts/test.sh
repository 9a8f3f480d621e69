#!/usr/bin/env bash
# Builds and runs every test from a fresh clone: the normal build, the same
# suite under AddressSanitizer/LeakSanitizer/UBSan, and a short run of each
# fuzz target.  Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --workflow --preset default
cmake --workflow --preset asan
if [ -x scripts/fuzz.sh ] && [ "${RFSYM_SKIP_FUZZ:-0}" != 1 ]; then
  scripts/fuzz.sh smoke
fi

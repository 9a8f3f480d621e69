#!/usr/bin/env bash
# Runs the test programs of the default build under valgrind's memcheck:
# any invalid access, use of uninitialised memory or leak fails the run.
# Valgrind keeps its hands off the operator new that a test program brings
# itself (the allocation hook of tests/support), so the memory tests run too.
# Builds the default preset first when it is missing.
#
#   scripts/valgrind.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh valgrind
build=$(pwd)/build/default
suppressions=$(pwd)/tests/valgrind.supp  # leaks of the libraries the chart uses
if [ ! -d "$build" ]; then
  cmake --preset default >/dev/null
fi
cmake --build --preset default >/dev/null

filter=${1:-*}
programs=$(find "$build/tests" -type f -executable -name 'rfsym_test_*' | sort)
[ -n "$programs" ] || { echo "no test programs in $build/tests" >&2; exit 1; }

status=0
start=$(date +%s)
for p in $programs; do
  name=$(basename "$p")
  t0=$(date +%s)
  # The C program ignores the gtest flags.
  args=(--gtest_filter="$filter" --gtest_brief=1)
  if (cd "$(dirname "$p")" && valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
        --errors-for-leak-kinds=definite,indirect --quiet --num-callers=50 \
        --suppressions="$suppressions" \
        --soname-synonyms=somalloc=nouserintercepts \
        "$p" "${args[@]}") ; then
    echo "ok      $name ($(( $(date +%s) - t0 )) s)"
  else
    echo "FAILED  $name"
    status=1
  fi
done
echo "valgrind: $(( $(date +%s) - start )) s in all"
exit $status

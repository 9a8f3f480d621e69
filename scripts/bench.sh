#!/usr/bin/env bash
# Builds the Release tree and runs the benchmarks pinned to one core, ending
# with the summary table; the whole output is kept in
# build/release/bench-results.txt.
#
#   scripts/bench.sh [Google Benchmark flags]     measure (5 repetitions, medians)
#   scripts/bench.sh profile [FILTER] [FUNCTION]  count instructions with callgrind
#
# profile runs the benchmarks matching FILTER (default OneShot/rfsym) under
# valgrind --tool=callgrind, collecting only inside the benchmark function
# matching FUNCTION (default *oneShot*), and prints the top of the profile.
# RFSYM_BENCH_CPU picks the core (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh libmuparser-dev libfparser-dev
cmake --preset release >/dev/null
cmake --build --preset release --target rfsym_bench
bench=build/release/bench/rfsym_bench
cpu=${RFSYM_BENCH_CPU:-2}

if [ "${1:-}" = profile ]; then
  scripts/deps.sh valgrind
  filter=${2:-OneShot/rfsym}
  function=${3:-*oneShot*}
  out=build/release/callgrind.out
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$function" \
    "$bench" --benchmark_filter="$filter" --benchmark_min_time=0.01 >/dev/null
  callgrind_annotate --inclusive=no "$out" | head -40
  echo
  callgrind_annotate --inclusive=yes "$out" | head -30
  exit 0
fi

taskset -c "$cpu" "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_color=false "$@" | tee build/release/bench-results.txt

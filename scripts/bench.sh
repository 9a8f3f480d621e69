#!/usr/bin/env bash
# Builds the Release tree and runs the benchmarks pinned to one core, ending
# with the summary table; the whole output is kept in
# build/release/bench-results.txt.
#
#   scripts/bench.sh [Google Benchmark flags]     measure (5 repetitions, medians)
#   scripts/bench.sh instructions                 instructions per item, with callgrind
#   scripts/bench.sh profile [FILTER] [FUNCTION]  the top of a callgrind profile
#   scripts/bench.sh parallel [FLAGS]             the sweep split over 1, 2, 4, ...
#                                                 threads, one engine each (and the
#                                                 control loop), thread k on CPU k
#   scripts/bench.sh lookup [--rounds N]          kept texts on and off in one process:
#                                                 the lookup's cost to a text never seen,
#                                                 per kind of text, and the lookup alone
#                                                 with each hash contender (XXH3 when
#                                                 libxxhash-dev is installed)
#   scripts/bench.sh gate REF [--rounds N]        this tree's library against the one
#                                                 built from git revision REF (default
#                                                 main), loaded side by side and timed
#                                                 in alternation (rfsym_gate)
#
# Instruction counts do not depend on what else the machine runs: they show
# whether a cost stays flat where the clock is too noisy to tell.  profile
# runs the benchmarks matching FILTER (default OneShot/rfsym) under callgrind,
# collecting only inside the functions matching FUNCTION (default
# *oneShot*).  RFSYM_BENCH_CPU picks the core (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh libmuparser-dev libfparser-dev
cmake --preset release >/dev/null
cmake --build --preset release --target rfsym_bench
bench=build/release/bench/rfsym_bench
cpu=${RFSYM_BENCH_CPU:-2}

# callgrind FILTER FUNCTION OUT: runs the benchmarks matching FILTER once,
# collecting inside FUNCTION only.
callgrind() {
  valgrind --tool=callgrind --callgrind-out-file="$3" --toggle-collect="$2" \
    "$bench" --benchmark_filter="$1" --benchmark_min_time=0.001 >/dev/null 2>&1
}

# perItem OUT CALLEE ITEMS: the instructions of the calls to CALLEE (a
# pattern) recorded in OUT, per call and per item of a call.
perItem() {
  awk -v pat="$2" -v items="$3" '
    after { cost += $NF; after = 0 }
    /^c?fn=/ { id = $1; sub(/^c?fn=/, "", id); name = $0; sub(/^c?fn=\([0-9]+\) ?/, "", name)
               if (name != "") names[id] = name; want = /^cfn=/ && (names[id] ~ pat); next }
    /^calls=/ { if (want) { split($1, c, "="); calls += c[2]; after = 1 } want = 0 }
    END { if (calls > 0) printf "%.0f", cost / calls / items; else printf "-" }' "$1"
}

# measure LABEL FILTER CALLER CALLEE ITEMS: one row of the instruction table.
measure() {
  callgrind "$2" "$3" "$out"
  printf '  %-40s %10s\n' "$1" "$(perItem "$out" "$4" "$5")"
}

if [ "${1:-}" = instructions ]; then
  scripts/deps.sh valgrind
  out=build/release/callgrind.items
  printf 'Instructions per item (callgrind)\n'
  for engine in floor:FloorScan rfsym:RfsymOneShot fparser:FparserOneShot muparser:MuparserOneShot; do
    measure "one-shot ${engine%%:*}, per expression" "^OneShot/${engine%%:*}\$" '*oneShot*' \
      "${engine#*:}::evaluate" 1
  done
  for n in 1000 10000 100000; do
    measure "recalculateSymbols of $n, per symbol" "^Recalculate/$n\$" '*::recalculate(*' \
      '^recalculateSymbols$' "$n"
  done
  for n in 1000 10000 100000; do
    measure "openSymbols of $n lines, per line" "^Read/$n\$" '*::read(*' '^openSymbols$' "$n"
  done
  for n in 10 1000 100000; do
    measure "FREQTAB on $n rows, per lookup" "^FreqTab/$n\$" '*::freqTab(*' timedFreqTab 1
  done
  exit 0
fi

if [ "${1:-}" = parallel ]; then
  shift
  cmake --build --preset release --target rfsym_parallel
  parallel=build/release/bench/rfsym_parallel
  { "$parallel" --pin --runs 5 --points 2000000 "$@"; echo
    "$parallel" --pin --control --runs 5 --points 2000000 "$@"; } |
    tee build/release/parallel-results.txt
  exit 0
fi

if [ "${1:-}" = lookup ]; then
  shift
  cmake --build --preset release --target rfsym_lookup_cost
  taskset -c "$cpu" build/release/bench/rfsym_lookup_cost "$@" | tee build/release/lookup-results.txt
  exit 0
fi

if [ "${1:-}" = gate ]; then
  ref=${2:-main}
  shift $(( $# >= 2 ? 2 : 1 ))
  cmake --build --preset release --target rfsym rfsym_gate
  before=build/release/gate-before
  rm -rf "$before" && mkdir -p "$before/src"
  git archive "$ref" | tar -x -C "$before/src"
  cmake -S "$before/src" -B "$before/build" -DCMAKE_BUILD_TYPE=Release -DRFSYM_BUILD_TESTS=OFF \
    -DRFSYM_BUILD_TOOL=OFF -DRFSYM_BUILD_BENCH=OFF >/dev/null
  cmake --build "$before/build" --target rfsym -j4 >/dev/null
  taskset -c "$cpu" build/release/bench/rfsym_gate "$before/build/src/librfsym.so" \
    build/release/src/librfsym.so "$@" | tee build/release/gate-results.txt
  exit 0
fi

if [ "${1:-}" = profile ]; then
  scripts/deps.sh valgrind
  filter=${2:-OneShot/rfsym}
  function=${3:-*oneShot*}
  out=build/release/callgrind.out
  callgrind "$filter" "$function" "$out"
  callgrind_annotate --inclusive=no "$out" | head -40
  echo
  callgrind_annotate --inclusive=yes "$out" | head -30
  exit 0
fi

taskset -c "$cpu" "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_color=false "$@" | tee build/release/bench-results.txt

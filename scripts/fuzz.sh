#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, ASan, UBSan) and
# runs each one for a while, failing on any finding.
#
#   scripts/fuzz.sh smoke            about 20 s per target (CI)
#   scripts/fuzz.sh long             600 s per target
#   scripts/fuzz.sh SECONDS [name]   any time, all targets or the named ones
#
# RFSYM_FUZZ_PARALLEL=1 runs the targets at the same time.
# The seeds in fuzz/corpus/<target> are read, never written: what a run
# learns goes to build/fuzz/corpus/<target>, findings to build/fuzz/findings.
# The targets write their files into a scratch directory that is removed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=${1:-smoke}
shift || true
case "$mode" in
  smoke) seconds=20 ;;
  long) seconds=600 ;;
  ''|*[!0-9]*) echo "usage: $0 smoke|long|SECONDS [target...]" >&2; exit 2 ;;
  *) seconds=$mode ;;
esac

targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(calculate definitions symbol_file freq_file text_services
                                    engines kept_texts diagnostics check_show)

declare -A max_len=([calculate]=8192 [definitions]=4096 [symbol_file]=16384
                    [freq_file]=4096 [text_services]=4096 [engines]=4096
                    [kept_texts]=4096 [diagnostics]=4096 [check_show]=8192)
declare -A dict=([calculate]=expression [definitions]=expression [symbol_file]=expression
                 [freq_file]=frequency [text_services]=expression [engines]=expression
                 [kept_texts]=expression [diagnostics]=expression [check_show]=expression)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_all

build=$root/build/fuzz
findings=$build/findings
mkdir -p "$findings"
# Saves flush to disk; in memory that costs nothing, so prefer /dev/shm.
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
scratch=$(mktemp -d "$base/rfsym-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One target: runs it, then leaves its exit code and execution count in
# $scratch/<target>.result.
fuzz_one() {
  local t=$1 exe=$build/fuzz/fuzz_$1 corpus=$build/corpus/$1 log=$scratch/$1.log rc
  mkdir -p "$corpus"
  echo "== fuzz_$t for ${seconds}s"
  set +e
  (cd "$scratch" && TMPDIR=$scratch "$exe" "$corpus" "$root/fuzz/corpus/$t" \
      -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=2048 \
      -dict="$build/fuzz/dict/${dict[$t]}.dict" -artifact_prefix="$findings/$t-" \
      -print_final_stats=1 >"$log" 2>&1)
  rc=$?
  set -e
  echo "$rc $(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)" >"$scratch/$t.result"
}

for t in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
done
# RFSYM_FUZZ_PARALLEL=1 runs the targets side by side, one core each.
if [ "${RFSYM_FUZZ_PARALLEL:-0}" = 1 ]; then
  for t in "${targets[@]}"; do fuzz_one "$t" & done
  wait
else
  for t in "${targets[@]}"; do fuzz_one "$t"; done
fi

status=0
summary=()
for t in "${targets[@]}"; do
  read -r rc execs <"$scratch/$t.result"
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "fuzz_$t FAILED (exit $rc); the input is in $findings:"
    grep -aE 'ERROR|property violated|runtime error|SUMMARY|Test unit written' \
      "$scratch/$t.log" | head -20
    summary+=("$(printf '%-14s %12s  FINDING' "$t" "${execs:-?}")")
  else
    summary+=("$(printf '%-14s %12s  ok' "$t" "${execs:-?}")")
  fi
done

echo
printf '%-14s %12s  %s\n' target executions result
printf '%s\n' "${summary[@]}"
exit $status

#!/usr/bin/env bash
# The main job: builds the library and the rfsym tool with the default
# preset, then runs the tool on the patch antenna example: one evaluation,
# the set as the library holds it, and a frequency sweep printed as a table
# and drawn as a chart (build/patch-sweep.svg).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target rfsym_tool

rfsym=build/default/tools/rfsym/rfsym
patch=examples/patch/patch.sym
chart=build/patch-sweep.svg

# Runs the tool after showing the command, quoting what the shell would need.
run() {
  local line="$ rfsym" arg
  for arg in "$@"; do
    if [[ $arg =~ ^[A-Za-z0-9_./,=:+-]+$ ]]; then line+=" $arg"; else line+=" '$arg'"; fi
  done
  printf '\n%s\n' "$line"
  "$rfsym" "$@"
}

# The resonance the design formulas aim at: it gives back f0.
run eval "c/(2*(L+2*dL)*SQRT(eeff))" -s "$patch"
run show "$patch" -f 2.45
run sweep "$patch" --from 1 --to 6 --points 11 --symbols erf,eff --unit GHz --model-unit GHz --digits 6 \
    --plot "$chart"
echo
echo "chart written to $chart"

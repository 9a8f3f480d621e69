#!/usr/bin/env bash
# The installed bash completion, through bash's own machinery: with the
# prefix's bin/ on PATH and its share/ in XDG_DATA_DIRS, bash-completion's
# loader finds the file (`complete -p rfsym` names its function), and the
# function offers the commands, the options and the symbol names of the file
# on the command line.  Where bash-completion is not installed the file is
# sourced directly.
#   check_completion.sh PREFIX
set -uo pipefail
prefix=$1
scratch=$(mktemp -d /tmp/rfsym-completion.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export PATH="$prefix/bin:$PATH" XDG_DATA_DIRS="$prefix/share:/usr/share" HOME="$scratch"
cd "$scratch" || exit 1

# A header line, definitions, a comment, a line that defines nothing and a
# name that is no name: only a, b_2, gap and w are symbols.
cat > model.sym <<'SYM'
>  -1  -1  -1  -1  -1
a=3 ;the first
b_2 = a*2
; w2=1 a comment
1x=3
w=2*a+1
g a p=w/2
SYM

# Loads the completion as $1 says: "loader" through bash-completion, "file"
# by sourcing the file alone, as a shell without bash-completion would.
load() {
  if [ "$1" = loader ]; then
    # shellcheck disable=SC1091
    . /usr/share/bash-completion/bash_completion
    _completion_loader rfsym
  else
    # shellcheck disable=SC1091
    . "$prefix/share/bash-completion/completions/rfsym"
  fi
  registered=$(complete -p rfsym 2>/dev/null) || { echo "no completion for rfsym after loading it by $1"; exit 1; }
  function=$(sed -n 's/.*-F \([^ ]*\) .*/\1/p' <<<"$registered")
  [ -n "$function" ] || { echo "the completion is no function: $registered"; exit 1; }
}

# Completes the command line $1 (at its end) and prints the offers, sorted.
offers() {
  local line=$1
  COMP_LINE=$line COMP_POINT=${#line}
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function" rfsym "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

mkdir sub && : > other.txt
cases() {
  failures=0
  # line | the offers, exactly
  while IFS='|' read -r line want; do
    [ -z "$line" ] && continue
    got=$(offers "$line")
    if [ "$got" != "$want" ]; then
      echo "'$line<TAB>' offers '$got', not '$want'"
      failures=$((failures + 1))
    fi
  done <<'CASES'
rfsym sw|sweep
rfsym w|waveguide
rfsym --ver|--version
rfsym sweep model.sym --symbols |a b_2 gap w
rfsym sweep -s model.sym --symbols |a b_2 gap w
rfsym sweep model.sym --symbols b|b_2
rfsym sweep model.sym --symbols a,|a,a a,b_2 a,gap a,w
rfsym sweep model.sym --sy|--symbols
rfsym sweep missing.sym --symbols |
rfsym eval -s model.sym -p |a= b_2= gap= w=
rfsym eval --file model.sym -p g|gap=
rfsym eval -p |
rfsym deps model.sym |a b_2 gap w
rfsym deps model.sym a |
rfsym rm model.sym a |a b_2 gap w
rfsym set model.sym w|w=
rfsym sweep model.sym --format |csv json table
rfsym check --format |json text
CASES

  # Every command of the tool's help is offered.
  commands=$(rfsym --help | awk '/^Subcommands:/ {on = 1; next} on && /^  [a-z]/ {print $1}' |
             LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  got=$(offers "rfsym ")
  if [ -z "$commands" ] || [ "$got" != "$commands" ]; then
    echo "'rfsym <TAB>' offers '$got', the tool's commands are '$commands'"
    failures=$((failures + 1))
  fi
  # A file is asked for: the .sym files and directories are offered.
  got=$(offers "rfsym show ")
  if [ "$got" != "model.sym sub" ]; then
    echo "'rfsym show <TAB>' offers '$got', not 'model.sym sub'"
    failures=$((failures + 1))
  fi

  return "$failures"
}

ways=(file)
if [ -r /usr/share/bash-completion/bash_completion ]; then
  ways+=(loader)
else
  echo "bash-completion is not installed: its loader is not tried"
fi
status=0
for way in "${ways[@]}"; do
  # Each in a shell of its own, so that the file alone sees nothing of
  # bash-completion.
  ( load "$way" && cases ) || { echo "(loaded by $way)"; status=1; }
done
[ "$status" -eq 0 ] || exit 1
echo "completion of rfsym, loaded by ${ways[*]}: every case offered what it should"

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

if [ -r /usr/share/bash-completion/bash_completion ]; then
  # shellcheck disable=SC1091
  . /usr/share/bash-completion/bash_completion
  _completion_loader rfsym
  how="bash-completion's loader"
else
  # shellcheck disable=SC1091
  . "$prefix/share/bash-completion/completions/rfsym"
  how="the file itself"
fi
spec=$(complete -p rfsym 2>/dev/null) || { echo "no completion for rfsym after $how"; exit 1; }
function=$(sed -n 's/.*-F \([^ ]*\) .*/\1/p' <<<"$spec")
[ -n "$function" ] || { echo "the completion is no function: $spec"; exit 1; }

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
mkdir sub && : > other.txt
got=$(offers "rfsym show ")
if [ "$got" != "model.sym sub" ]; then
  echo "'rfsym show <TAB>' offers '$got', not 'model.sym sub'"
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "completion of rfsym through $how: every case offered what it should"

# bash completion for rfsym: its commands, each command's options (read from
# the tool's own --help, so they follow the tool), file names where a file is
# asked for, and the symbol names of the file the command line names (after
# -s/--file, or the command's FILE) for --symbols, -p/--param, deps, set and
# rm.

# The names the symbol file $1 defines, one a line: the text before the first
# "=" of a line, blanks removed, where that is a letter followed by letters,
# digits and underscores.
_rfsym_symbol_names()
{
    [[ -f $1 && -r $1 ]] || return 0
    LC_ALL=C awk -F= 'NF > 1 { n = $1; gsub(/[ \t]/, "", n);
                       if (n ~ /^[A-Za-z][A-Za-z0-9_]*$/) print n }' < "$1" 2>/dev/null
}

# The options of command $2 of the tool $1, from its --help.
_rfsym_options()
{
    "$1" ${2:+"$2"} --help 2>/dev/null |
        LC_ALL=C grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | LC_ALL=C tr -d ' ,' | LC_ALL=C sort -u
}

# The commands of the tool $1, from the "Subcommands:" part of its --help.
_rfsym_commands()
{
    "$1" --help 2>/dev/null | LC_ALL=C awk '/^Subcommands:/ { on = 1; next }
                                            on && /^  [a-z]/ { print $1 } on && /^$/ { on = 0 }'
}

_rfsym()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -n =: || return
    else
        cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
    fi
    local tool=${words[0]} i command="" at=0
    [[ $tool == */* || -n $(type -P -- "$tool") ]] || tool=rfsym
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then command=${words[i]} at=$i; break; fi
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$(_rfsym_options "$tool")" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(_rfsym_commands "$tool")" -- "$cur"))
        fi
        return 0
    fi

    # The symbol file: the value of -s/--file, else the command's first
    # operand.  Options that take a value are skipped over.
    local file="" first="" operands=0 w
    for ((i = at + 1; i < ${#words[@]}; i++)); do
        w=${words[i]}
        ((i == cword)) && continue
        case $w in
            -s | --file) file=${words[i+1]}; ((i++)) ;;
            --file=*) file=${w#--file=} ;;
            -f | --freq | -p | --param | --from | --to | --points | --symbols | --format | \
                --plot | --unit | --digits | --vary | --tol) ((i++)) ;;
            -*) ;;
            *) ((i < cword)) && ((operands++)); [[ -z $first ]] && first=$w ;;
        esac
    done
    case $command in
        eval) ;;
        *) [[ -z $file ]] && file=$first ;;
    esac
    file=${file/#\~/$HOME}

    case $prev in
        -s | --file)
            _rfsym_files '@(sym|SYM)'; return 0 ;;
        --plot)
            _rfsym_files '@(svg|png)'; return 0 ;;
        --format)
            case $command in
                check) COMPREPLY=($(compgen -W "text json" -- "$cur")) ;;
                *) COMPREPLY=($(compgen -W "table csv json" -- "$cur")) ;;
            esac
            return 0 ;;
        --symbols)
            # A comma-separated list: complete its last item.
            local done="" last=$cur
            if [[ $cur == *,* ]]; then done=${cur%,*},; last=${cur##*,}; fi
            COMPREPLY=($(compgen -P "$done" -W "$(_rfsym_symbol_names "$file")" -- "$last"))
            compopt -o nospace 2>/dev/null
            return 0 ;;
        -p | --param | --vary)
            COMPREPLY=($(compgen -S = -W "$(_rfsym_symbol_names "$file")" -- "$cur"))
            compopt -o nospace 2>/dev/null
            return 0 ;;
        -f | --freq | --from | --to | --points | --unit | --digits)
            return 0 ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_rfsym_options "$tool" "$command")" -- "$cur"))
        return 0
    fi
    case $command in
        deps | rm)
            if ((operands == 0)); then _rfsym_files '@(sym|SYM)'; return 0; fi
            [[ $command == deps ]] && ((operands > 1)) && return 0
            COMPREPLY=($(compgen -W "$(_rfsym_symbol_names "$file")" -- "$cur")) ;;
        set)
            if ((operands == 0)); then _rfsym_files '@(sym|SYM)'; return 0; fi
            COMPREPLY=($(compgen -S = -W "$(_rfsym_symbol_names "$file")" -- "$cur"))
            compopt -o nospace 2>/dev/null ;;
        eval)
            [[ -n $file ]] && COMPREPLY=($(compgen -W "$(_rfsym_symbol_names "$file")" -- "$cur")) ;;
        solve)
            COMPREPLY=($(compgen -S = -W "$(_rfsym_symbol_names "$file")" -- "$cur"))
            compopt -o nospace 2>/dev/null ;;
        waveguide) ;;
        *) _rfsym_files '@(sym|SYM)' ;;
    esac
    return 0
}

# Directories, and the files whose extension matches the extended pattern $1.
_rfsym_files()
{
    if declare -F _filedir >/dev/null; then
        _filedir "$1"
    else
        local IFS=$'\n' restore
        restore=$(shopt -p extglob)
        shopt -s extglob
        COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X "!*.$1" -- "$cur"))
        eval "$restore"
        compopt -o filenames 2>/dev/null
    fi
}

complete -F _rfsym rfsym

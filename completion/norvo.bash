# Bash completion for norvo: its options, the values of those that take
# one, and PostScript files (.ps, .eps, in any case) and directories before
# any other file, which are offered only where no PostScript file matches.

# The words that complete cur among those given one a line.
_norvo_among()
{
    local IFS=$'\n'
    COMPREPLY+=($(compgen -W "$1" -- "$2"))
}

# Files and directories for cur: PostScript files and directories first;
# every file where neither matches.
_norvo_files()
{
    local cur=$1 IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -d -- "$cur"))
    COMPREPLY+=($(compgen -f -X '!*.[pP][sS]' -- "$cur"))
    COMPREPLY+=($(compgen -f -X '!*.[eE][pP][sS]' -- "$cur"))
    [ ${#COMPREPLY[@]} -eq 0 ] && COMPREPLY=($(compgen -f -- "$cur"))
}

# The values of an option that takes one, for cur; false when it takes none.
_norvo_values()
{
    local option=$1 cur=$2 jobs n
    case $option in
    --line-length) _norvo_among $'80\n72\n132\n255' "$cur" ;;
    -j | --jobs)
        n=$(nproc 2>/dev/null || echo 1)
        [ "$n" -gt 128 ] && n=128
        jobs=$(seq 1 "$n")
        _norvo_among "$jobs" "$cur"
        ;;
    -o | --output-dir)
        local IFS=$'\n'
        compopt -o filenames 2>/dev/null
        COMPREPLY+=($(compgen -d -- "$cur"))
        ;;
    --files-from)
        _norvo_files "$cur"
        [[ - == "$cur"* ]] && COMPREPLY+=(-)
        ;;
    *) return 1 ;;
    esac
    return 0
}

_norvo()
{
    COMPREPLY=()
    local cword=$COMP_CWORD
    local cur=${COMP_WORDS[cword]} prev="" before=""
    [ "$cword" -ge 1 ] && prev=${COMP_WORDS[cword - 1]}
    [ "$cword" -ge 2 ] && before=${COMP_WORDS[cword - 2]}
    local i
    for ((i = 1; i < cword; i++)); do
        [ "${COMP_WORDS[i]}" = -- ] && { _norvo_files "$cur"; return 0; }
    done
    # --name=value comes as the words "--name", "=", "value" where '=' breaks
    # words (bash's default), else as one word.
    if [ "$cur" = = ] && [[ $prev == --* ]]; then
        _norvo_values "$prev" "" && return 0
    elif [ "$prev" = = ] && [[ $before == --* ]]; then
        _norvo_values "$before" "$cur" && return 0
    elif [[ $cur == --*=* ]]; then
        local option=${cur%%=*} k
        if _norvo_values "$option" "${cur#*=}"; then
            for k in "${!COMPREPLY[@]}"; do COMPREPLY[k]=$option=${COMPREPLY[k]}; done
            return 0
        fi
    elif [ "$prev" = -o ] || [ "$prev" = -j ]; then
        _norvo_values "$prev" "$cur" && return 0
    fi
    if [[ $cur == -* ]]; then
        _norvo_among $'-D\n-f\n-n\n-o\n-V\n-j\n-h\n--line-length=\n--keep-ctrl-d\n--force\n--no-clobber\n--output-dir=\n--check\n--verify\n--no-verify\n--jobs=\n--files-from=\n--null\n--stream\n--help\n--version\n--' "$cur"
        [ ${#COMPREPLY[@]} -eq 1 ] && [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return 0
    fi
    _norvo_files "$cur"
}
complete -F _norvo norvo

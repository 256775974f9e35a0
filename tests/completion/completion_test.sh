#!/usr/bin/env bash
# The bash completion of norvo (completion/norvo.bash, or the file given),
# called as bash calls it: COMP_WORDS and COMP_CWORD set, the function run,
# COMPREPLY compared, in a scratch directory of PostScript and other files.
#   tests/completion/completion_test.sh [COMPLETION_FILE]
set -u
here=$(cd "$(dirname "$0")" && pwd)
completion=${1:-$here/../../completion/norvo.bash}
# shellcheck source=/dev/null
source "$completion" || { echo "cannot source $completion"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir sub "with blank"
touch a.ps B.EPS "my doc.ps" notes.txt other.pdf sub/inner.ps -- -x.ps

failed=0
# check "expected, one a line, sorted" words...
check() {
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _norvo 2>/dev/null
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort)
    expected=$(printf '%s' "$expected" | sed '/^$/d' | LC_ALL=C sort)
    if [ "$got" != "$expected" ]; then
        echo "FAIL: ${COMP_WORDS[*]@Q}"
        echo "  expected: $(echo "$expected" | tr '\n' '|')"
        echo "  got:      $(echo "$got" | tr '\n' '|')"
        failed=$((failed + 1))
    fi
}

# PostScript files and directories first, in any case; other files only
# where none of them matches.
check $'-x.ps\na.ps\nB.EPS\nmy doc.ps\nsub\nwith blank' norvo ''
check $'my doc.ps' norvo 'my'
check $'notes.txt' norvo 'n'
check $'other.pdf' norvo 'o'
check $'sub/inner.ps' norvo 'sub/'
check $'-x.ps\na.ps\nB.EPS\nmy doc.ps\nsub\nwith blank' norvo -D ''
# Options, long ones with their '='.
check $'--line-length=' norvo --li
check $'--keep-ctrl-d' norvo --k
check $'--files-from=\n--force' norvo --f
check $'--verify\n--version' norvo --ver
check $'-D\n-f\n-n\n-o\n-V\n-j\n-h\n--line-length=\n--keep-ctrl-d\n--force\n--no-clobber\n--output-dir=\n--check\n--verify\n--no-verify\n--jobs=\n--files-from=\n--null\n--stream\n--help\n--version\n--' norvo -
# A long option's values, with '=' its own word (bash's default) or not.
check $'80\n72\n132\n255' norvo --line-length =
check $'132' norvo --line-length = 1
check $'--line-length=132' norvo --line-length=1
check $'sub\nwith blank' norvo --output-dir =
check $'--output-dir=sub' norvo --output-dir=s
check $'sub\nwith blank' norvo -o ''
check $'-x.ps\na.ps\nB.EPS\nmy doc.ps\nsub\nwith blank\n-' norvo --files-from =
cores=$(nproc)
[ "$cores" -gt 128 ] && cores=128
check "$(seq 1 "$cores")" norvo -j ''
check "$(seq 1 "$cores" | grep '^1')" norvo --jobs = 1
# After -- only file names follow, also those that begin with '-'.
check $'-x.ps' norvo -- -
check $'-x.ps' norvo -f -- -

if [ "$failed" -ne 0 ]; then
    echo "completion: $failed case(s) failed"
    exit 1
fi
echo "completion: every case passed"

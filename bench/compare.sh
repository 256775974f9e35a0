#!/usr/bin/env bash
# Byte-for-byte comparison of two norvo binaries, for changes that must not
# change behaviour:
#   bench/compare.sh OLD_NORVO NEW_NORVO
# Both run over the same inputs: the examples, the interpreter test's
# fixtures, COMPARE_RANDOM (default 300) random PostScript-like files from a
# fixed seed (COMPARE_SEED, default 20), and PostScript that groff, enscript,
# ps2pdf with pdftops, pdf2ps and eps2write make on the spot, and
# bench/make_docs.sh's documents of pdftops, pdftocairo, plain TeX with
# dvips, matplotlib and gnuplot, whose prologs define procedures that read
# the file (those missing are left out, with a word). The EPS files among
# them (eps2write's, gnuplot's) keep their header comments since Norvo
# keeps an EPS file's: against a binary from before that, they differ there. Each input runs as it is and with CR LF line ends, at
# line lengths 255, 80, 60, 40 and 25, in file mode and as a filter, and
# once with -D; a set of command lines checks the console of whole runs
# (usage, options, missing files, the replace question, refusals).
# Compared: the output's bytes, standard output, standard error and the
# exit status. One line per difference, then the verdict; the exit status
# is 0 when the binaries agree, 1 when they differ, 2 when it cannot run.
set -u
export LC_ALL=C

[ $# -eq 2 ] || { echo "use: $0 OLD_NORVO NEW_NORVO" >&2; exit 2; }
old=$(readlink -f "$1")
new=$(readlink -f "$2")
for b in "$old" "$new"; do
  [ -x "$b" ] || { echo "compare: $b is not an executable" >&2; exit 2; }
done
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
corpus=$work/corpus
mkdir -p "$corpus" "$work/runs" "$work/diffs"

# ---------------------------------------------------------------- inputs
cp "$repo"/examples/* "$corpus"/
for f in "$repo"/tests/interpreter/fixtures/*.ps; do cp "$f" "$corpus/fixture_$(basename "$f")"; done
python3 "$here/random_ps.py" "$corpus" "${COMPARE_RANDOM:-300}" "${COMPARE_SEED:-20}" ||
  { echo "compare: the random files could not be made" >&2; exit 2; }

have() { command -v "$1" >/dev/null 2>&1 || { echo "compare: $1 missing, its inputs left out"; return 1; }; }
if have groff; then
  for page in bash sed ls find; do
    src=$(man -w "$page" 2>/dev/null) || continue
    zcat -f "$src" | groff -man -Tps >"$corpus/groff_$page.ps" 2>/dev/null
  done
  groff -man -Tps "$repo/norvo.1" >"$corpus/groff_norvo.ps" 2>/dev/null
fi
if have enscript; then
  for src in engine/convert/line_scanner.cpp text/string.cpp; do
    [ -f "$repo/$src" ] && enscript -q -p "$corpus/enscript_$(basename "$src" .cpp).ps" "$repo/$src"
  done
  enscript -q -G -2r -p "$corpus/enscript_fancy.ps" "$repo/README.md"
fi
if have ps2pdf && [ -s "$corpus/groff_norvo.ps" ]; then
  ps2pdf "$corpus/groff_norvo.ps" "$work/norvo.pdf" 2>/dev/null
  if [ -s "$work/norvo.pdf" ]; then
    if have pdftops; then
      for level in 1 2 3; do pdftops "-level$level" "$work/norvo.pdf" "$corpus/pdftops$level.ps"; done
    fi
    have pdf2ps && pdf2ps "$work/norvo.pdf" "$corpus/pdf2ps.ps" 2>/dev/null
    have gs && gs -q -dSAFER -dNOPAUSE -dBATCH -dLastPage=1 -sDEVICE=eps2write -sOutputFile="$corpus/eps2write.ps" \
      "$work/norvo.pdf" 2>/dev/null
  fi
fi
# gnuplot's document is an EPS file: its header comments stay, on purpose.
"$here/make_docs.sh" "$work/docs" pdftops2 pdftocairo dvips matplotlib gnuplot
for f in "$work"/docs/*.ps; do [ -e "$f" ] && mv "$f" "$corpus/gen_$(basename "$f")"; done
find "$corpus" -type f -empty -delete
# The same inputs with CR LF line ends.
for f in "$corpus"/*; do sed 's/$/\r/' "$f" >"$f.crlf"; done

# ---------------------------------------------------------------- runs
# One input, every line length and mode, old binary then new in the same
# place, so that the console shows the same names.
run_one() {
  local input=$1 name slot opts mode tag b
  name=$(basename "$input")
  slot=$work/runs/$name
  for opts in -255 -80 -60 -40 -25 "-80 -D"; do
    for mode in file filter; do
      tag="$name ${opts// /} $mode"
      for b in old new; do
        rm -rf "$slot" && mkdir -p "$slot/$b"
        cp "$input" "$slot/in.ps"
        if [ "$mode" = file ]; then
          (cd "$slot" && "${!b}" $opts in.ps pps </dev/null >"$b/stdout" 2>"$b/stderr"; echo $? >"$b/rc")
          [ -f "$slot/in.pps" ] && mv "$slot/in.pps" "$slot/$b/output"
        else
          (cd "$slot" && "${!b}" $opts - - <in.ps >"$b/output" 2>"$b/stderr"; echo $? >"$b/rc")
        fi
        mv "$slot/$b" "$slot.$b"
      done
      for what in output stdout stderr rc; do
        if [ -e "$slot.old/$what" ] || [ -e "$slot.new/$what" ]; then
          cmp -s "$slot.old/$what" "$slot.new/$what" || echo "differs: $tag: $what"
        fi
      done
      rm -rf "$slot.old" "$slot.new"
    done
  done
  rm -rf "$slot"
}
export -f run_one
export work old new

find "$corpus" -type f | sort | xargs -P "${COMPARE_JOBS:-8}" -I{} bash -c 'run_one "$1"' _ {} \
  >"$work/diffs/files"

# Whole runs: a command line in a directory that holds the examples (and an
# output that exists already), with what standard input types.
console_cases=(
  "|"
  "|-h"
  "|--version"
  "|-5 hello.ps pps"
  "|-99999 hello.ps pps"
  "|-80x hello.ps pps"
  "|-Q hello.ps pps"
  "|missing.ps pps"
  "|'*.nothing' pps"
  "|'*.ps' pps"
  "|'*.PS' out"
  "|- out"
  "|hello.ps sub/x"
  "|hello.ps names.ps .ps"
  "n|image.ps old"
  "y|image.ps old"
  "|image.ps old"
  "|hello.ps hello.PS dup"
  "|-- -D pps"
  "|-D -40 dosfile.ps MacFile.PS pps"
)
run_console() {
  local i=$1 line=$2 keys args slot b
  keys=${line%%|*}
  args=${line#*|}
  slot=$work/runs/console$i
  for b in old new; do
    rm -rf "$slot" && mkdir -p "$slot"
    cp "$work"/corpus/hello.ps "$work"/corpus/image.ps "$work"/corpus/names.ps \
      "$work"/corpus/dosfile.ps "$work"/corpus/MacFile.PS "$slot"/
    cp "$slot/hello.ps" "$slot/hello.PS" 2>/dev/null
    echo "an output that exists" >"$slot/image.old"
    (cd "$slot" && printf '%s' "$keys" | eval "\"\${!b}\" $args" >"../console$i.$b.stdout" \
      2>"../console$i.$b.stderr"; echo $? >"../console$i.$b.rc")
    (cd "$slot" && for f in *; do printf '%s ' "$f"; cksum <"$f"; done) >"$work/runs/console$i.$b.files"
  done
  for what in stdout stderr rc files; do
    cmp -s "$work/runs/console$i.old.$what" "$work/runs/console$i.new.$what" ||
      echo "differs: console case '$line': $what"
  done
}
for i in "${!console_cases[@]}"; do run_console "$i" "${console_cases[$i]}"; done >"$work/diffs/console"

# ---------------------------------------------------------------- verdict
inputs=$(find "$corpus" -type f | wc -l)
runs=$((inputs * 6 * 2))
cat "$work/diffs/files" "$work/diffs/console"
count=$(cat "$work/diffs/files" "$work/diffs/console" | wc -l)
if [ "$count" -eq 0 ]; then
  echo "compare: identical ($inputs inputs, $runs runs of each binary, ${#console_cases[@]} console cases)"
  exit 0
fi
echo "compare: $count differences ($inputs inputs, $runs runs of each binary, ${#console_cases[@]} console cases)"
exit 1

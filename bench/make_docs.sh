#!/usr/bin/env bash
# Makes one document of each common generator of PostScript, on the spot,
# from what scripts/install-deps.sh installs (bench mode):
#   bench/make_docs.sh DIR [NAME...]
# writes DIR/NAME.ps for each NAME (default: all of them, in this order):
#   groff       groff -man -Tps of bash(1)
#   pdftops2    pdftops -level2 of that page set made a PDF by ps2pdf
#   pdftops1    pdftops -level1 of the same PDF
#   pdftocairo  pdftocairo -ps of the same PDF
#   pdf2ps      pdf2ps of the same PDF
#   enscript    enscript -2r of the GNU GPL's text
#   a2ps        a2ps of the same text
#   dvips       the same text set in plain TeX, through tex and dvips
#   matplotlib  a figure of curves, points, bars and text (ps backend)
#   gnuplot     gnuplot's postscript eps terminal: curves and a surface
# A generator that the machine lacks, or that fails, is named on standard
# error and its document left out; the exit status is 0 all the same.
set -u
export LC_ALL=C
# Generators that stamp the date take this one, where they let it be set.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1798761600}

[ $# -ge 1 ] || { echo "use: $0 DIR [NAME...]" >&2; exit 2; }
dir=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
all=(groff pdftops2 pdftops1 pdftocairo pdf2ps enscript a2ps dvips matplotlib gnuplot)
[ $# -gt 0 ] || set -- "${all[@]}"
mkdir -p "$dir/work" || exit 2
dir=$(cd "$dir" && pwd)
work=$dir/work
text=/usr/share/common-licenses/GPL-3

# A generator left out says why and returns 2; one that fails returns 1.
lacks() { echo "make_docs: $1 left out: $2" >&2; return 2; }
have() { command -v "$1" >/dev/null 2>&1 || lacks "$2" "$1 is not installed"; }

doc_groff() {
  have groff groff || return
  zcat /usr/share/man/man1/bash.1.gz | groff -man -Tps >"$1" 2>/dev/null
}

# The PDF that the PDF converters start from, made once.
pdf=$work/bash.pdf
make_pdf() {
  [ -s "$pdf" ] && return 0
  have ps2pdf "$1" || return
  [ -s "$work/groff.ps" ] || doc_groff "$work/groff.ps" || return
  ps2pdf "$work/groff.ps" "$pdf" 2>/dev/null && [ -s "$pdf" ] || lacks "$1" "ps2pdf made no PDF"
}
doc_pdftops2() { have pdftops pdftops2 && make_pdf pdftops2 && pdftops -level2 "$pdf" "$1"; }
doc_pdftops1() { have pdftops pdftops1 && make_pdf pdftops1 && pdftops -level1 "$pdf" "$1"; }
doc_pdftocairo() { have pdftocairo pdftocairo && make_pdf pdftocairo && pdftocairo -ps "$pdf" "$1"; }
doc_pdf2ps() { have pdf2ps pdf2ps && make_pdf pdf2ps && pdf2ps "$pdf" "$1" 2>/dev/null; }

doc_enscript() { have enscript enscript && [ -r "$text" ] && enscript -q -2r -p "$1" "$text"; }
doc_a2ps() { have a2ps a2ps && [ -r "$text" ] && a2ps -q -o "$1" "$text" 2>/dev/null; }

# The text in plain TeX: its special characters written as TeX prints them,
# each of its paragraphs a paragraph, headings in bold.
doc_dvips() {
  have tex dvips || return
  have dvips dvips || return
  {
    printf '%s\n' '\hsize=6in \vsize=9in \parindent=0pt \parskip=4pt plus 1pt'
    sed -e 's/\\/\\char92 /g' -e 's/[{}$&#^_%~]/\\char`\\&/g' \
        -e 's/^ *\([0-9][0-9]*\. [A-Z][A-Za-z ]*\.\)$/{\\bf \1}/' "$text"
    printf '%s\n' '\bye'
  } >"$work/gpl.tex"
  (cd "$work" && tex -interaction=batchmode gpl.tex >/dev/null 2>&1 &&
    dvips -q -o "$1" gpl.dvi 2>/dev/null)
}

doc_matplotlib() {
  /usr/bin/python3 -c 'import matplotlib' 2>/dev/null || { lacks matplotlib "python3-matplotlib is not installed"; return; }
  /usr/bin/python3 "$here/matplotlib_figure.py" "$1" 2>/dev/null
}

doc_gnuplot() {
  have gnuplot gnuplot || return
  gnuplot 2>/dev/null <<EOF
set terminal postscript eps enhanced color font "Helvetica,12"
set output "$1"
set samples 2000
set isosamples 60
set multiplot layout 2,2 title "Curves (and 50% of a surface)"
plot sin(x) title "sin(x)", cos(x)*exp(-x/10) title "damped", besj0(x) title "(j0)"
plot [0:10] x**2 with lines, sqrt(x)*10 with points
set hidden3d
splot [-3:3] [-3:3] sin(x*y)/(x*y+0.01) with lines
plot [-5:5] exp(-x**2) with impulses title "impulses"
unset multiplot
EOF
}

for name in "$@"; do
  out=$dir/$name.ps
  rm -f "$out"
  if declare -F "doc_$name" >/dev/null; then
    "doc_$name" "$out"
    rc=$?
    [ $rc -eq 0 ] && [ -s "$out" ] && continue
    rm -f "$out"
    [ $rc -eq 2 ] || echo "make_docs: $name made no document" >&2
  else
    echo "make_docs: no generator $name" >&2
  fi
done
rm -rf "$work"
exit 0

#!/usr/bin/env bash
# Throughput benchmark of norvo against the tools a user would otherwise
# combine: cat (the copying limit), tr -d '\004', fold -s -w 80, unix2dos;
# against bench/floor (the common case of a conversion alone) where it is
# built; at line lengths 80 and 255, on groff output and on cairo output
# that is mostly ASCII85 image data the file reads itself, LF and CR LF;
# on the output of every common generator (bench/make_docs.sh), file mode
# and filter against the floor and unix2dos -n; and over many files, with
# one job and with one per core, against cp -r of their directory; the
# output check; replacing an output against making a new one. Every figure
# is also given as a ratio. The rows time the conversion alone
# (--no-verify), as they always have; the output check, on by default, has
# its own: per generator in the generator table (on this processor alone
# and on two, where it runs beside the conversion), and on the large file
# and the small files with one job and with -j, with its peak memory.
#   bench/run.sh [BUILD_DIR]        (default build-bench; norvo is BUILD_DIR/engine/norvo)
# Environment: BENCH_ROUNDS (default 9) runs per tool and input, BENCH_MB
# (default 100) size of the large inputs, BENCH_SMALL (default 10000) number
# of small files, BENCH_MANY (default 100000) number of 2 KB files on tmpfs,
# BENCH_JOBS (default every core) the N of norvo -j N. Inputs and outputs live in BUILD_DIR/bench-data, on the
# same disk for every tool; nothing is written into the repository.
# BENCH_LARGE_ONLY=1 ends the run after the large inputs' rows and ratios
# and the filter's held output against --stream; BENCH_GENERATORS_ONLY=1
# makes and times the generator table alone, whose inputs are BENCH_GEN_MB
# (default 30) MB each. BENCH_GB (default 1): the size of the input whose
# peak memory the filter is measured on.
# BENCH_CPU (default the last one) is the processor that the whole benchmark
# is pinned to, every tool alike: on a virtual machine the processors can
# differ in speed from moment to moment, and a run must not gain or lose by
# where the scheduler puts it.
set -u
export LC_ALL=C

cpu=${BENCH_CPU:-$(($(nproc) - 1))}
if [ -z "${BENCH_PINNED:-}" ] && command -v taskset >/dev/null 2>&1; then
  BENCH_PINNED=$cpu exec taskset -c "$cpu" bash "$0" "$@"
fi

bench_dir=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-bench}
norvo=$(cd "$build" 2>/dev/null && pwd)/engine/norvo
[ -x "$norvo" ] || { echo "bench: $norvo not built" >&2; exit 1; }
rounds=${BENCH_ROUNDS:-9}
big_mb=${BENCH_MB:-100}
small_count=${BENCH_SMALL:-10000}
data=$(cd "$build" && pwd)/bench-data
out=$data/out
mkdir -p "$data" "$out"

for cmd in groff zcat unix2dos fold tr; do
  command -v "$cmd" >/dev/null 2>&1 || { echo "bench: $cmd missing (make bench installs it)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time missing (make bench installs it)" >&2; exit 1; }

# ---------------------------------------------------------------- inputs
page=$data/page.ps
lf=$data/lf100.ps
crlf=$data/crlf100.ps
lf10=$data/lf10.ps
cairo_doc=$data/cairo_doc.ps
cairo_lf=$data/cairo_lf100.ps
cairo_crlf=$data/cairo_crlf100.ps
small=$data/small
big_bytes=$((big_mb * 1000000))

make_inputs() {
  [ -s "$page" ] || zcat /usr/share/man/man1/bash.1.gz | groff -man -Tps >"$page" 2>/dev/null
  [ -s "$page" ] || { echo "bench: groff made no PostScript" >&2; exit 1; }
  local page_bytes copies
  page_bytes=$(stat -c %s "$page")
  copies=$(((big_bytes + page_bytes - 1) / page_bytes))
  if [ ! -s "$lf" ] || [ "$(stat -c %s "$lf")" -ne $((copies * page_bytes)) ]; then
    for ((i = 0; i < copies; i++)); do cat "$page"; done >"$lf"
    rm -f "$crlf" "$lf10"
    rm -rf "$small"
  fi
  [ -s "$crlf" ] || sed 's/$/\r/' "$lf" >"$crlf"
  # A 10 MB cut that ends at a line end.
  [ -s "$lf10" ] || head -c 10000000 "$lf" | sed '$d' >"$lf10"
  make_cairo_inputs
  if [ ! -d "$small" ] || [ "$(find "$small" -name '*.ps' | wc -l)" -ne "$small_count" ]; then
    rm -rf "$small" && mkdir -p "$small"
    # Whole lines of the page, about 2 KB to a file, names f00000.ps ...
    awk -v n="$small_count" -v dir="$small" '
      BEGIN { f = 0; size = 0; name = sprintf("%s/f%05d.ps", dir, f) }
      f < n {
        print > name; size += length($0) + 1
        if (size >= 2048) { close(name); f++; size = 0; name = sprintf("%s/f%05d.ps", dir, f) }
      }' "$lf"
  fi
}

# cairo's PostScript of 25 pages of raster images (about 10 MB, most of it
# ASCII85 data read by a filter on currentfile) repeated to the size of the
# large inputs, LF and CR LF. Without Debian's python3-cairo there is none,
# and its rows are left out.
make_cairo_inputs() {
  [ -s "$cairo_doc" ] || /usr/bin/python3 "$bench_dir/cairo_pages.py" 25 "$cairo_doc" 2>/dev/null || rm -f "$cairo_doc"
  [ -s "$cairo_doc" ] || return 0
  local doc_bytes copies
  doc_bytes=$(stat -c %s "$cairo_doc")
  copies=$(((big_bytes + doc_bytes - 1) / doc_bytes))
  if [ ! -s "$cairo_lf" ] || [ "$(stat -c %s "$cairo_lf")" -ne $((copies * doc_bytes)) ]; then
    for ((i = 0; i < copies; i++)); do cat "$cairo_doc"; done >"$cairo_lf"
    rm -f "$cairo_crlf"
  fi
  [ -s "$cairo_crlf" ] || sed 's/$/\r/' "$cairo_lf" >"$cairo_crlf"
}

# ---------------------------------------------------------------- tools
# Each tool runs in a fresh directory of its own, out/TOOL, and writes its
# output file there; the directory is made before the clock starts. Inputs
# are named relative to it. norvo's console lines go to a file, so that it
# writes one end line and no progress; as a filter it reads and writes
# through redirections, as tr does. len is the line length of the input's
# rows (fold's width too).
len=80
run_cat()      { cat "$1" >result; }
run_tr()       { tr -d '\004' <"$1" >result; }
run_fold()     { fold -s -w "$len" "$1" >result; }
run_unix2dos() { unix2dos -q -n "$1" result; }
run_norvo()    { local b=${1##*/}; "$norvo" -"$len" --no-verify "$1" .out </dev/null >console.log 2>&1 && [ -s "${b%.*}.out" ]; }
run_filter()   { "$norvo" -"$len" --no-verify - - <"$1" >result 2>console.log; }
# The output check, on by default: on this processor alone, and on two
# (this one and its neighbour), where it runs beside the conversion; the
# conversion alone on two, to hold the second against.
two_cpus="$cpu,$((cpu > 0 ? cpu - 1 : cpu + 1))"
run_checked()    { local b=${1##*/}; "$norvo" -"$len" "$1" .out </dev/null >console.log 2>&1 && [ -s "${b%.*}.out" ]; }
run_beside()     { local b=${1##*/}; taskset -c "$two_cpus" "$norvo" -"$len" "$1" .out </dev/null >console.log 2>&1 && [ -s "${b%.*}.out" ]; }
run_unchecked2() { local b=${1##*/}; taskset -c "$two_cpus" "$norvo" -"$len" --no-verify "$1" .out </dev/null >console.log 2>&1 && [ -s "${b%.*}.out" ]; }
# The floor only counts the lines too long for it; it says how many.
run_floor()    { "$floor" "$len" <"$1" >result 2>/dev/null; }
floor=${norvo%/engine/norvo}/bench/floor
all_tools=(cat tr fold unix2dos norvo filter)
# The rows at 255 and on cairo's output: the floor, the copying limit, tr
# and norvo in both modes.
few_tools=(cat tr norvo filter)
if [ -x "$floor" ]; then
  all_tools=(floor "${all_tools[@]}")
  few_tools=(floor "${few_tools[@]}")
else
  floor=""
fi
label_cat="cat"
label_tr="tr -d '\\004'"
label_unix2dos="unix2dos -n"
set_labels() {
  label_fold="fold -s -w $len"
  label_norvo="norvo -$len"
  label_filter="norvo -$len - -"
  label_floor="floor $len"
}

# The sync lets the previous run's output reach the disk before the clock
# starts, so that no run pays for another's write-back.
fresh_dir() { rm -rf "$out/$1" && mkdir -p "$out/$1" && sync; }

# Wall seconds of one run of tool $1 on input $2, from bash's own clock so
# that no extra process is timed.
time_one() {
  local tool=$1 input=$2 t0 t1 rc
  fresh_dir "$tool"
  cd "$out/$tool" || exit 1
  t0=$EPOCHREALTIME
  "run_$tool" "../../${input#"$data"/}"
  rc=$?
  t1=$EPOCHREALTIME
  cd "$data" || exit 1
  if [ $rc -ne 0 ]; then echo "bench: $tool failed on $input (exit $rc)" >&2; exit 1; fi
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { sort -g | head -n 1; }

# Runs the tools given after the timer, each through it, alternating; the
# medians and fastest times end in med_of and best_of.
declare -A med_of=() best_of=()
alternate() {
  local timer=$1 r k tool
  shift
  local set=("$@") n=$#
  declare -A times=()
  med_of=() best_of=()
  for tool in "${set[@]}"; do "$timer" "$tool" >/dev/null; done  # warm the caches
  for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < n; k++)); do
      tool=${set[$(((k + r) % n))]}
      times[$tool]+="$("$timer" "$tool") "
    done
  done
  for tool in "${set[@]}"; do
    med_of[$tool]=$(printf '%s\n' ${times[$tool]} | median)
    best_of[$tool]=$(printf '%s\n' ${times[$tool]} | fastest)
  done
}

# One timed run of a tool on the input of the rows being made.
row_input=""
time_on_input() { time_one "$1" "$row_input"; }

# Times the tools named after the input, its row name and line length on
# that input, alternating, and prints the table rows.
bench_input() {
  local input=$1 name=$2 bytes tool
  len=$3
  shift 3
  set_labels
  bytes=$(stat -c %s "$input")
  row_input=$input
  alternate time_on_input "$@"
  for tool in "$@"; do
    local label_var=label_$tool
    LABEL=${!label_var} awk -v name="$name" -v t="${med_of[$tool]}" -v f="${best_of[$tool]}" \
        -v c="${med_of[cat]}" -v nv="${med_of[norvo]}" -v fl="${med_of[floor]:-0}" -v b="$bytes" \
      'BEGIN { vf = fl > 0 ? sprintf("%8.2f", t / fl) : "       -"
               printf "| %-14s | %-14s | %8.3f | %8.3f | %8.1f | %7.2f | %7.2f | %s |\n", name, ENVIRON["LABEL"], t, f, b / 1e6 / t, t / c, t / nv, vf }'
  done
  LABEL="$name, -$len" awk -v nv="${med_of[norvo]}" -v fi="${med_of[filter]}" -v fl="${med_of[floor]:-0}" -v t="${med_of[tr]}" \
    'BEGIN { s = sprintf("%s: norvo / tr %.2f, filter / file mode %.2f (at most 1.05)", ENVIRON["LABEL"], nv / t, fi / nv)
             if (fl > 0) s = s sprintf(", file mode / floor %.2f (at most 1.20)", nv / fl)
             print s }' >>"$data/ratios"
}

# ---------------------------------------------------------------- generators
# Each common generator's document, made on the spot by bench/make_docs.sh
# from what install-deps installs, repeated to about BENCH_GEN_MB (default
# 30) MB; a generator the machine lacks is named and its row left out.
# Timed on each: norvo in file mode and as a filter, the floor and
# unix2dos -n, alternating, at -80; where norvo gives a document up at 80
# (a line it cannot break there), at the least longer length that converts it.
gen_mb=${BENCH_GEN_MB:-30}
gen=$data/gen
gen_names=(groff pdftops2 pdftops1 pdftocairo pdf2ps enscript a2ps dvips matplotlib gnuplot)
declare -A gen_label=(
  [groff]="groff -man -Tps" [pdftops2]="pdftops -level2" [pdftops1]="pdftops -level1"
  [pdftocairo]="pdftocairo -ps" [pdf2ps]="pdf2ps" [enscript]="enscript -2r" [a2ps]="a2ps"
  [dvips]="plain TeX + dvips" [matplotlib]="matplotlib (ps)" [gnuplot]="gnuplot (eps)"
)
gen_tools=(norvo filter unix2dos checked beside unchecked2)
[ -n "$floor" ] && gen_tools=(floor "${gen_tools[@]}")

make_generator_inputs() {
  local name doc bytes copies i
  rm -rf "$gen" && mkdir -p "$gen"
  "$bench_dir/make_docs.sh" "$gen/docs" "${gen_names[@]}"
  for name in "${gen_names[@]}"; do
    doc=$gen/docs/$name.ps
    [ -s "$doc" ] || continue
    bytes=$(stat -c %s "$doc")
    copies=$(((gen_mb * 1000000 + bytes - 1) / bytes))
    for ((i = 0; i < copies; i++)); do cat "$doc"; done >"$gen/$name.ps"
  done
}

# The line length a generator's row is timed at (0: norvo converts its
# input at none of them).
gen_length() {
  local input=$1 length
  for length in 80 100 132 200 255; do
    "$norvo" -"$length" --no-verify - - <"$input" >/dev/null 2>&1 && { echo "$length"; return; }
  done
  echo 0
}

# What the floor makes of the input at the row's length, against norvo's
# output: its bytes, other bytes, or lines it cannot break (where norvo cuts
# inside data or a counted stream); the floor's ratio stands only where it
# broke every line.
floor_verdict() {
  local input=$1 unbroken line
  "$floor" "$len" <"$input" >"$gen/floor.out" 2>"$gen/floor.err"
  "$norvo" -"$len" --no-verify - - <"$input" >"$gen/norvo.out" 2>/dev/null
  unbroken=$(sed -n 's/.*, \([0-9]*\) lines it cannot break$/\1/p' "$gen/floor.err")
  if [ "${unbroken:-0}" -gt 0 ]; then
    echo "cannot break $unbroken lines"
  elif line=$(cmp "$gen/floor.out" "$gen/norvo.out" 2>&1 | sed -n 's/.* line \([0-9]*\)$/\1/p') && [ -n "$line" ]; then
    echo "other bytes from line $line"
  else
    echo "norvo's bytes"
  fi
  rm -f "$gen/floor.out" "$gen/norvo.out" "$gen/floor.err"
}

# One generator's row: MB/s of each tool (medians), norvo's file mode
# against the floor and unix2dos -n, and filter against file mode; its
# ratios go to the summary.
bench_generator() {
  local name=$1 input=$gen/$1.ps verdict ratio_floor
  len=$(gen_length "$input")
  if [ "$len" -eq 0 ]; then
    echo "| ${gen_label[$name]} | norvo gives it up at every length from 80 to 255 | | | | | | | | | | | |"
    return
  fi
  verdict="no floor built"
  [ -n "$floor" ] && verdict=$(floor_verdict "$input")
  row_input=$input
  alternate time_on_input "${gen_tools[@]}"
  ratio_floor=0
  case $verdict in "norvo's bytes" | other*) ratio_floor=${med_of[floor]} ;; esac
  awk -v name="${gen_label[$name]}" -v len="$len" -v b="$(stat -c %s "$input")" \
      -v nv="${med_of[norvo]}" -v fi="${med_of[filter]}" -v fl="${med_of[floor]:-0}" \
      -v rf="$ratio_floor" -v u="${med_of[unix2dos]}" -v verdict="$verdict" \
      -v c1="${med_of[checked]}" -v c2="${med_of[beside]}" -v n2="${med_of[unchecked2]}" \
    'function rate(t) { return t > 0 ? sprintf("%.0f", b / 1e6 / t) : "-" }
     BEGIN { vf = rf > 0 ? sprintf("%.2f", nv / rf) : "-"
             printf "| %s | -%s | %.1f | %s | %s | %s | %s | %s | %s | %.2f | %s | %s | %.2f | %.2f |\n", name, len, b / 1e6,
               rate(nv), rate(fi), rate(fl), rate(u), vf, sprintf("%.2f", nv / u), fi / nv, verdict,
               rate(c1), c1 / nv, c2 / n2 }'
  awk -v name="${gen_label[$name]}" -v nv="${med_of[norvo]}" -v fi="${med_of[filter]}" \
      -v rf="$ratio_floor" -v u="${med_of[unix2dos]}" \
      -v c1="${med_of[checked]}" -v c2="${med_of[beside]}" -v n2="${med_of[unchecked2]}" \
    'BEGIN { s = sprintf("%s: norvo / unix2dos -n %.2f (at most 1.00)", name, nv / u)
             if (rf > 0) s = s sprintf(", file mode / floor %.2f (at most 1.50)", nv / rf)
             s = s sprintf(", filter / file mode %.2f (at most 1.05)", fi / nv)
             print s sprintf(", the check on two processors %.2f (at most 1.25), on one %.2f", c2 / n2, c1 / nv) }' >>"$gen/ratios"
}

bench_generators() {
  local name
  echo "| generator (about $gen_mb MB) | length | MB | norvo MB/s | norvo - - MB/s | floor MB/s | unix2dos -n MB/s | norvo / floor | norvo / unix2dos -n | filter / file | the floor's output | checked MB/s | the check, 1 processor | the check, 2 processors |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
  : >"$gen/ratios"
  for name in "${gen_names[@]}"; do
    [ -s "$gen/$name.ps" ] && bench_generator "$name"
  done
  echo
  cat "$gen/ratios"
}

peak_kb() {
  local input=$1
  fresh_dir norvo
  cd "$out/norvo" || exit 1
  /usr/bin/time -v "$norvo" -80 --no-verify "../../${input#"$data"/}" .out </dev/null 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
  cd "$data" || exit 1
}

# Many files, each set in one invocation of each tool: norvo over a quoted
# wildcard with one job and with BENCH_JOBS (default every core) jobs, the
# latter on every processor (taskset lifts the pinning for it alone);
# unix2dos -n with every pair on its command line; cp -r of the directory,
# the yardstick of a run over many files; over the small files also the
# system calls of each file's road alone (bench/road_bound), by one thread and
# by as many as -j has, into the one output directory and into a directory
# each, which shows what bounds -j there. Tools alternate, the order rotated
# each round, as for the large inputs.
jobs=${BENCH_JOBS:-$(nproc --all)}
all_cores() {
  if command -v taskset >/dev/null 2>&1; then taskset -c "0-$(($(nproc --all) - 1))" "$@"; else "$@"; fi
}
label_one="norvo -80 (1 job)"
label_jobs="norvo -80 -j $jobs"
label_unix2dos_all="unix2dos -n (all pairs)"
label_cp="cp -r (the directory)"

# The rows of one set of files: median, fastest, and the median as a ratio
# to cp -r's.
ratio_rows() {
  local name=$1 tool label_var
  shift
  for tool in "$@"; do
    label_var=label_$tool
    [ "$tool" = unix2dos ] && label_var=label_unix2dos_all
    LABEL=${!label_var} awk -v name="$name" -v m="${med_of[$tool]}" -v f="${best_of[$tool]}" -v c="${med_of[cp]}" \
      'BEGIN { printf "| %s | %s | %8.3f | %8.3f | %.2f |\n", name, ENVIRON["LABEL"], m, f, m / c }'
  done
}

# A ratio of two tools' medians, for the summary.
ratio_of() { awk -v a="${med_of[$1]}" -v b="${med_of[$2]}" 'BEGIN { printf "%.2f", a / b }'; }

small_pairs=()
small_one() {
  "$norvo" -80 --no-verify "../../small/*.ps" .out </dev/null >console.log 2>&1 || return 1
  [ "$(find . -name '*.out' | wc -l)" -eq "$small_count" ]
}
small_norvo() { small_one; }
small_jobs() {
  all_cores "$norvo" -80 --no-verify -j "$jobs" "../../small/*.ps" .out </dev/null >console.log 2>&1 || return 1
  [ "$(find . -name '*.out' | wc -l)" -eq "$small_count" ]
}
small_unix2dos() { unix2dos -q -n "${small_pairs[@]}"; }
small_cp() { cp -r ../../small copy; }
# The bound of -j: a file's system calls alone (bench/road_bound: open, read,
# write into an unnamed temporary, link in), by one thread, by N threads into
# the one output directory, and by N threads each into a directory of its own.
road_bound=${norvo%/engine/norvo}/bench/road_bound
[ -x "$road_bound" ] || road_bound=""
small_bound_one() { "$road_bound" 1 ../../small; }
small_bound_jobs() { all_cores "$road_bound" "$jobs" ../../small; }
small_bound_own() { all_cores "$road_bound" "$jobs" ../../small --own-dirs; }
label_bound_one="the road's system calls alone, 1 thread"
label_bound_jobs="the same, $jobs threads into one directory"
label_bound_own="the same, $jobs threads, a directory each"

time_small() {
  local tool=$1 t0 t1
  fresh_dir "$tool"
  cd "$out/$tool" || exit 1
  t0=$EPOCHREALTIME
  "small_$tool" || { echo "bench: $tool failed on the small files" >&2; exit 1; }
  t1=$EPOCHREALTIME
  cd "$data" || exit 1
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}

bench_small() {
  local f
  for f in "$small"/*.ps; do f=${f##*/}; small_pairs+=("../../small/$f" "${f%.ps}.out"); done
  local tools=(one jobs unix2dos cp)
  [ -n "$road_bound" ] && tools+=(bound_one bound_jobs bound_own)
  alternate time_small "${tools[@]}"
  ratio_rows "$small_count files of ~2 KB, disk" "${tools[@]}"
  small_summary="$small_count files of ~2 KB: norvo / cp -r $(ratio_of one cp) (at most 1.20), with -j $jobs $(ratio_of jobs cp); unix2dos -n / norvo $(ratio_of unix2dos one)"
  [ -n "$road_bound" ] && small_summary+="
$small_count files of ~2 KB: one job / -j $jobs $(ratio_of one jobs) (5 wanted); the system calls alone: 1 thread / $jobs threads into one directory $(ratio_of bound_one bound_jobs), into a directory each $(ratio_of bound_one bound_own); -j $jobs takes $(ratio_of jobs bound_jobs) times the bound of one directory"
}

# The same small files named one by one, as the shell expands ../../small/*.ps,
# against the quoted wildcard that norvo expands itself: the names typed
# must cost no more than 1.2 times the wildcard.
small_typed=()
typed_summary=""
small_typed() { "$norvo" -80 --no-verify "${small_typed[@]}" .out </dev/null >console.log 2>&1; }

bench_typed() {
  local r tt="" tq="" f
  for f in "$small"/*.ps; do small_typed+=("../../small/${f##*/}"); done
  for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then
      tq+="$(time_small norvo) "; tt+="$(time_small typed) "
    else
      tt+="$(time_small typed) "; tq+="$(time_small norvo) "
    fi
  done
  many_rows "$small_count names typed" 'norvo -80 "dir/*.ps"' "$tq" 'norvo -80 dir/*.ps (the shell expands)' "$tt"
  typed_summary=$(awk -v q="$(printf '%s\n' $tq | median)" -v t="$(printf '%s\n' $tt | median)" \
    'BEGIN { printf "norvo, %d names typed / the quoted wildcard: %.2f (medians; at most 1.20)", '"$small_count"', t / q }')
}

# The rows of a many-files comparison: median and fastest of each, and how
# many times as long as norvo the other one took (medians).
many_rows() {
  local name=$1 nlabel=$2 tn=$3 olabel=$4 to=$5 mn fn mo fo
  mn=$(printf '%s\n' $tn | median); fn=$(printf '%s\n' $tn | fastest)
  mo=$(printf '%s\n' $to | median); fo=$(printf '%s\n' $to | fastest)
  printf '| %s | %s | %8.3f | %8.3f | |\n' "$name" "$nlabel" "$mn" "$fn"
  awk -v name="$name" -v l="$olabel" -v m="$mo" -v f="$fo" -v n="$mn" \
    'BEGIN { printf "| %s | %s | %8.3f | %8.3f | %.2f x the wildcard |\n", name, l, m, f, m / n }'
}

# One norvo run over a quoted wildcard that matches many empty files, against
# cp -r of their directory: the cost of each file apart from its bytes. Both
# on tmpfs (BENCH_TMPFS, default /dev/shm), so that no disk is timed; each run
# writes into a fresh directory there, made and emptied outside the clock.
empty_count=${BENCH_EMPTY:-100000}
tmpfs=${BENCH_TMPFS:-/dev/shm}
empty_root=""
small_summary=""
many_summary=""
time_empty() {
  local tool=$1 t0 t1 rc
  rm -rf "$empty_root/run" && mkdir "$empty_root/run" && cd "$empty_root/run" || exit 1
  t0=$EPOCHREALTIME
  case $tool in
  one) "$norvo" -80 --no-verify "../empty/*.ps" .out </dev/null >../console.log 2>&1 ;;
  jobs) all_cores "$norvo" -80 --no-verify -j "$jobs" "../empty/*.ps" .out </dev/null >../console.log 2>&1 ;;
  cp) cp -r ../empty copy ;;
  bound_one) "$road_bound" 1 ../empty ;;
  esac
  rc=$?
  t1=$EPOCHREALTIME
  cd "$data" || exit 1
  if [ $rc -ne 0 ]; then echo "bench: $tool failed on the empty files (exit $rc)" >&2; exit 1; fi
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}

# BENCH_MANY files of about 2 KB on tmpfs, cut from the large input as the
# small files are: the run over a whole spool that -j is for.
many_count=${BENCH_MANY:-100000}
time_many() {
  local tool=$1 t0 t1 rc
  rm -rf "$empty_root/run" && mkdir "$empty_root/run" && cd "$empty_root/run" || exit 1
  t0=$EPOCHREALTIME
  case $tool in
  one) "$norvo" -80 --no-verify "../many/*.ps" .out </dev/null >../console.log 2>&1 ;;
  jobs) all_cores "$norvo" -80 --no-verify -j "$jobs" "../many/*.ps" .out </dev/null >../console.log 2>&1 ;;
  cp) cp -r ../many copy ;;
  esac
  rc=$?
  t1=$EPOCHREALTIME
  cd "$data" || exit 1
  if [ $rc -ne 0 ]; then echo "bench: $tool failed on the 2 KB files (exit $rc)" >&2; exit 1; fi
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}

bench_many() {
  mkdir "$empty_root/many"
  while cat "$lf"; do :; done 2>/dev/null | awk -v n="$many_count" -v dir="$empty_root/many" '
    BEGIN { f = 0; size = 0; name = sprintf("%s/m%06d.ps", dir, f) }
    f >= n { exit }
    { print > name; size += length($0) + 1
      if (size >= 2048) { close(name); f++; size = 0; name = sprintf("%s/m%06d.ps", dir, f) } }'
  alternate time_many one jobs cp
  ratio_rows "$many_count files of ~2 KB, tmpfs" one jobs cp
  many_summary="$many_count files of ~2 KB: norvo / cp -r $(ratio_of one cp), with -j $jobs $(ratio_of jobs cp) (below 1)"
  rm -rf "$empty_root/many"
}

bench_empty() {
  local kb
  empty_root=$(mktemp -d "$tmpfs/norvo-bench.XXXXXX") || { echo "bench: no room in $tmpfs" >&2; exit 1; }
  mkdir "$empty_root/empty"
  (cd "$empty_root/empty" && seq -f 'e%06g.ps' 0 $((empty_count - 1)) | xargs touch)
  local tools=(one jobs cp)
  [ -n "$road_bound" ] && tools+=(bound_one)
  alternate time_empty "${tools[@]}"
  ratio_rows "$empty_count empty files, tmpfs" "${tools[@]}"
  local empty_summary
  empty_summary="$empty_count empty files: norvo / cp -r $(ratio_of one cp) (at most 1.20), with -j $jobs $(ratio_of jobs cp)"
  [ -n "$road_bound" ] && empty_summary+="; the road's system calls alone (no console line) / cp -r $(ratio_of bound_one cp)"
  bench_many
  echo
  echo "$small_summary"
  echo "$typed_summary"
  echo "$empty_summary"
  echo "$many_summary"
  rm -rf "$empty_root/run" && mkdir "$empty_root/run" && cd "$empty_root/run" || exit 1
  kb=$(/usr/bin/time -f '%M' "$norvo" -80 --no-verify "../empty/*.ps" .out </dev/null 2>&1 >/dev/null | tail -n 1)
  cd "$data" || exit 1
  echo
  echo "norvo peak memory (max RSS) over the $empty_count empty files: $kb KB"
  rm -rf "$empty_root/run" && mkdir "$empty_root/run" && cd "$empty_root/run" || exit 1
  kb=$(all_cores /usr/bin/time -f '%M' "$norvo" -80 --no-verify -j "$jobs" "../empty/*.ps" .out </dev/null 2>&1 >/dev/null | tail -n 1)
  cd "$data" || exit 1
  echo "norvo peak memory (max RSS) over them with -j $jobs: $kb KB"
  # As many of them as one command line holds, named one by one in another
  # case, so that each is found through its directory's listing.
  local typed_max=30000
  rm -rf "$empty_root/run" && mkdir "$empty_root/run" && cd "$empty_root/run" || exit 1
  mapfile -t typed < <(seq -f '../EMPTY/E%06g.PS' 0 $((typed_max < empty_count ? typed_max - 1 : empty_count - 1)))
  kb=$(/usr/bin/time -f '%M' "$norvo" -80 --no-verify "${typed[@]}" .out </dev/null 2>&1 >/dev/null | tail -n 1)
  cd "$data" || exit 1
  echo "norvo peak memory (max RSS) over ${#typed[@]} of them named in upper case: $kb KB"
  local tree_bench=${norvo%/engine/norvo}/bench/path_tree_bench
  if [ -x "$tree_bench" ]; then
    echo
    "$tree_bench" --typed "$empty_count" "$tmpfs"
  fi
  rm -rf "$empty_root"
}

# The output check, on by default, against --no-verify, alternating, on the
# large file and on the small files: on this processor alone, on two (the
# check beside the conversion) and, for the small files, with -j on every
# core; then the peak memory of each on a 1 GB input and on BENCH_MANY
# files of about 2 KB (tmpfs). A few of the small files begin inside a
# string (they are cut from a page) and have a ')' that closes nothing:
# the check gives them up (exit 2), having read them whole.
verify_cpus=$cpu
verify_jobs=""
verify_run()    { taskset -c "$verify_cpus" "$norvo" -80 $verify_jobs "$@" .out </dev/null >console.log 2>&1; }
verify_plain()  { verify_run --no-verify "$@"; }
verify_on()     { verify_run "$@"; [ $? -le 2 ]; }
time_verify() {
  local tool=$1 t0 t1 rc
  shift
  fresh_dir "verify_$tool"
  cd "$out/verify_$tool" || exit 1
  t0=$EPOCHREALTIME
  "verify_$tool" "$@"
  rc=$?
  t1=$EPOCHREALTIME
  cd "$data" || exit 1
  if [ $rc -ne 0 ]; then echo "bench: norvo ($tool) failed (exit $rc)" >&2; exit 1; fi
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}

# verify_cpus (a taskset list) and verify_jobs (-j N or nothing) say where
# and how the rows run.
verify_rows() {
  local name=$1 how=$2 r tp="" tv="" mp mv
  shift 2
  time_verify plain "$@" >/dev/null; time_verify on "$@" >/dev/null  # warm the cache
  for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then
      tp+="$(time_verify plain "$@") "; tv+="$(time_verify on "$@") "
    else
      tv+="$(time_verify on "$@") "; tp+="$(time_verify plain "$@") "
    fi
  done
  mp=$(printf '%s\n' $tp | median); mv=$(printf '%s\n' $tv | median)
  awk -v n="$name" -v h="$how" -v p="$mp" -v v="$mv" -v fp="$(printf '%s\n' $tp | fastest)" \
      -v fv="$(printf '%s\n' $tv | fastest)" \
    'BEGIN { printf "| %s | %s | norvo -80 --no-verify | %8.3f | %8.3f | 1.00 |\n| %s | %s | norvo -80 | %8.3f | %8.3f | %.2f |\n", n, h, p, fp, n, h, v, fv, v / p }'
}

# Peak memory (max RSS) of one run with and without the check, its outputs
# in a fresh directory run/ beside the one it is given.
verify_peak() {
  local name=$1 dir=$2 way
  shift 2
  for way in --no-verify ""; do
    rm -rf "$dir/run" && mkdir -p "$dir/run" && cd "$dir/run" || exit 1
    /usr/bin/time -o ../rss -f '%M' "$norvo" -80 $way "$@" .out </dev/null >../console.log 2>&1
    echo "| $name | norvo -80 ${way:-(the check)} | $(tail -n 1 ../rss) |"
    cd "$data" || exit 1
  done
  rm -rf "$dir/run"
}

bench_verify() {
  local all big=$data/big.ps i copies
  all="0-$(($(nproc --all) - 1))"
  echo "| the output check (median and fastest of $rounds runs, alternating) | processors | tool | wall s | best s | x --no-verify |"
  echo "|---|---|---|---|---|---|"
  for verify_cpus in "$cpu" "$two_cpus"; do
    verify_rows "${big_mb} MB LF" "$verify_cpus" "../../${lf#"$data"/}"
    verify_rows "$small_count files of ~2 KB, 1 job" "$verify_cpus" "../../small/*.ps"
  done
  verify_cpus=$all verify_jobs="-j $jobs" verify_rows "$small_count files of ~2 KB, -j $jobs" "$all" "../../small/*.ps"
  verify_cpus=$cpu
  echo
  echo "| the output check's peak memory | tool | max RSS KB |"
  echo "|---|---|---|"
  copies=$(((${BENCH_GB:-1} * 1000000000 + $(stat -c %s "$lf") - 1) / $(stat -c %s "$lf")))
  for ((i = 0; i < copies; i++)); do cat "$lf"; done >"$big"
  verify_peak "$(($(stat -c %s "$big") / 1000000)) MB" "$out" "../../big.ps"
  rm -f "$big"
  mkdir -p "$tmpfs/norvo-bench-verify/many"
  while cat "$lf"; do :; done 2>/dev/null | awk -v n="$many_count" -v dir="$tmpfs/norvo-bench-verify/many" '
    BEGIN { f = 0; size = 0; name = sprintf("%s/m%06d.ps", dir, f) }
    f >= n { exit }
    { print > name; size += length($0) + 1
      if (size >= 2048) { close(name); f++; size = 0; name = sprintf("%s/m%06d.ps", dir, f) } }'
  verify_peak "$many_count files of ~2 KB (tmpfs)" "$tmpfs/norvo-bench-verify" "../many/*.ps"
  rm -rf "$tmpfs/norvo-bench-verify"
}

# Filter mode writes a whole conversion or nothing: into a pipe it holds
# the output (memory, then a temporary file) until the end; into a file at
# its end it writes in place. Against --stream on the large input, into a
# file and into a pipe (cat writing the file), alternating; the whole run is
# pinned to one processor, so that the pipe's reader shares it either way.
run_held_file()   { "$norvo" -80 --no-verify - - <"$1" >result 2>console.log; }
run_stream_file() { "$norvo" -80 --no-verify --stream - - <"$1" >result 2>console.log; }
run_held_pipe()   { "$norvo" -80 --no-verify - - <"$1" 2>console.log | cat >result; }
run_stream_pipe() { "$norvo" -80 --no-verify --stream - - <"$1" 2>console.log | cat >result; }

held_rows() {
  local into=$1 input=$2 r th="" ts="" mh ms
  time_one "held_$into" "$input" >/dev/null; time_one "stream_$into" "$input" >/dev/null
  for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then
      th+="$(time_one "held_$into" "$input") "; ts+="$(time_one "stream_$into" "$input") "
    else
      ts+="$(time_one "stream_$into" "$input") "; th+="$(time_one "held_$into" "$input") "
    fi
  done
  mh=$(printf '%s\n' $th | median); ms=$(printf '%s\n' $ts | median)
  awk -v n="${big_mb} MB LF, into a $into" -v s="$ms" -v h="$mh" -v fs="$(printf '%s\n' $ts | fastest)" \
      -v fh="$(printf '%s\n' $th | fastest)" \
    'BEGIN { printf "| %s | norvo -80 --stream - - | %8.3f | %8.3f | 1.00 |\n| %s | norvo -80 - - | %8.3f | %8.3f | %.2f |\n", n, s, fs, n, h, fh, h / s }'
}

# Peak memory of the filter on an input of BENCH_GB (default 1) GB, the
# large input repeated: held into a pipe (past memory, a temporary file),
# in place into a file, and streamed.
bench_held_memory() {
  local big=$data/big.ps gb=${BENCH_GB:-1} i copies way
  copies=$(((gb * 1000000000 + $(stat -c %s "$lf") - 1) / $(stat -c %s "$lf")))
  for ((i = 0; i < copies; i++)); do cat "$lf"; done >"$big"
  echo "| norvo - - peak memory on $(($(stat -c %s "$big") / 1000000)) MB | max RSS KB |"
  echo "|---|---|"
  fresh_dir filter_memory
  cd "$out/filter_memory" || exit 1
  for way in "held into a pipe" "in place into a file" "--stream into a pipe"; do
    case $way in
    held*) /usr/bin/time -o rss -f '%M' "$norvo" --no-verify - - <"$big" 2>console.log | cat >/dev/null ;;
    "in place"*) /usr/bin/time -o rss -f '%M' "$norvo" --no-verify - - <"$big" >result 2>console.log; rm -f result ;;
    *) /usr/bin/time -o rss -f '%M' "$norvo" --no-verify --stream - - <"$big" 2>console.log | cat >/dev/null ;;
    esac
    echo "| $way | $(tail -n 1 rss) |"
  done
  cd "$data" || exit 1
  rm -f "$big"
}

bench_held() {
  echo "| a whole conversion or nothing (median and fastest of $rounds runs, alternating) | tool | wall s | best s | x --stream |"
  echo "|---|---|---|---|---|"
  held_rows file "$lf"
  held_rows pipe "$lf"
  echo
  bench_held_memory
}

# Replacing an output: norvo -f over an existing output of the large input's
# size, against the same run into an empty directory, and over an output
# that is linked elsewhere too, so that the rename frees none of its blocks
# (what is left is the file system's share: freeing a replaced file).
# Alternating; the existing output is made before the clock starts.
time_replace() {
  local how=$1 t0 t1 rc b=${lf##*/}
  fresh_dir "replace_$how"
  cd "$out/replace_$how" || exit 1
  if [ "$how" != new ]; then cp "$lf" "${b%.*}.out"; fi
  if [ "$how" = linked ]; then ln "${b%.*}.out" ../replace_linked_copy; fi
  sync
  t0=$EPOCHREALTIME
  "$norvo" -80 --no-verify -f "../../${lf#"$data"/}" .out </dev/null >console.log 2>&1
  rc=$?
  t1=$EPOCHREALTIME
  rm -f ../replace_linked_copy
  cd "$data" || exit 1
  if [ $rc -ne 0 ]; then echo "bench: norvo -f ($how) failed (exit $rc)" >&2; exit 1; fi
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}

bench_replace() {
  local r how
  declare -A times=()
  for how in new over linked; do time_replace "$how" >/dev/null; done  # warm the cache
  for ((r = 0; r < rounds; r++)); do
    for how in new over linked; do times[$how]+="$(time_replace "$how") "; done
  done
  local mn
  mn=$(printf '%s\n' ${times[new]} | median)
  echo "| replacing an output (median and fastest of $rounds runs, alternating) | norvo -80 -f | wall s | best s | x new |"
  echo "|---|---|---|---|---|"
  for how in new over linked; do
    local label
    case $how in
    new) label="into an empty directory" ;;
    over) label="over an existing ${big_mb} MB output" ;;
    linked) label="over one linked elsewhere too (no blocks freed)" ;;
    esac
    awk -v l="$label" -v m="$(printf '%s\n' ${times[$how]} | median)" \
        -v f="$(printf '%s\n' ${times[$how]} | fastest)" -v n="$mn" \
      'BEGIN { printf "| %s | %s | %8.3f | %8.3f | %.2f |\n", "'"${big_mb}"' MB LF", l, m, f, m / n }'
  done
}

# ---------------------------------------------------------------- run
cd "$data" || exit 1
echo "bench: preparing inputs in $data"
[ -n "${BENCH_GENERATORS_ONLY:-}" ] || make_inputs
[ -n "${BENCH_LARGE_ONLY:-}" ] || make_generator_inputs
echo "bench: $(date -u '+%Y-%m-%d %H:%M UTC'), $(lscpu | sed -n 's/^Model name: *//p'), $(nproc --all) cores, $(free -g | awk '/^Mem:/ { print $2 }') GiB, kernel $(uname -r)"
echo "bench: median (and fastest) of $rounds runs each, tools alternating, order rotated per round, warm cache, pinned to CPU ${BENCH_PINNED:-none}"
echo
[ -n "$floor" ] || echo "bench: bench/floor is not built: no floor row, no ratio to it"
if [ -n "${BENCH_GENERATORS_ONLY:-}" ]; then
  bench_generators
  rm -rf "$out" "$gen"
  exit 0
fi
: >"$data/ratios"
echo "| input          | tool           |   wall s |   best s |     MB/s |  vs cat | vs norvo | vs floor |"
echo "|----------------|----------------|----------|----------|----------|---------|----------|----------|"
bench_input "$lf" "${big_mb} MB LF" 80 "${all_tools[@]}"
bench_input "$crlf" "${big_mb} MB CR LF" 80 "${all_tools[@]}"
bench_input "$lf10" "10 MB LF" 80 "${all_tools[@]}"
bench_input "$lf" "${big_mb} MB LF" 255 "${few_tools[@]}"
bench_input "$crlf" "${big_mb} MB CR LF" 255 "${few_tools[@]}"
if [ -s "$cairo_crlf" ]; then
  for len in 80 255; do
    bench_input "$cairo_lf" "cairo LF" "$len" "${few_tools[@]}"
    bench_input "$cairo_crlf" "cairo CR LF" "$len" "${few_tools[@]}"
  done
else
  echo "bench: no cairo input (python3-cairo missing): no rows of in-file data"
fi
echo
cat "$data/ratios"
echo
bench_held
if [ -n "${BENCH_LARGE_ONLY:-}" ]; then rm -rf "$out" "$gen"; exit 0; fi
echo
bench_generators
rm -rf "$gen"
echo
echo "| norvo peak memory (max RSS) | KB |"
echo "|---|---|"
echo "| 10 MB LF | $(peak_kb "$lf10") |"
echo "| ${big_mb} MB LF | $(peak_kb "$lf") |"
echo
echo "| many files (median and fastest of $rounds runs, alternating) | tool | wall s | best s | x cp -r |"
echo "|---|---|---|---|---|"
bench_small
bench_typed
echo
bench_verify
echo
bench_replace
echo
bench_empty
rm -rf "$out"

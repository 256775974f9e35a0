#!/usr/bin/env bash
# The mutation run: how many small plausible faults the tests catch.
#   scripts/mutation-run.sh [--fuzz] [PATCH ...]
# Each patch (by default every scripts/mutants/*.patch) puts one fault into
# a scratch copy of the working tree (build-mutants/src, its build beside
# it), which is built and run against the quick tests (the unit tests),
# then, where they all pass, against the whole suite (ctest: unit,
# end-to-end, pseudo-terminal and interpreter tests); with --fuzz a
# survivor also meets the seeded fuzz run that `make test` makes. The patch
# is taken out again before the next. A patch that no longer applies to the
# tree is stale: it is said so, and wants writing again against the code as
# it stands now. At the end a table of every mutant and the survivors.
# JOBS (default 6) builds and tests so many at a time.
# Exit status: 0 when every mutant was caught, 1 with a survivor, a stale
# patch or one that does not build, 2 when the run could not be made.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-6}
scratch=$root/build-mutants
src=$scratch/src
build=$scratch/build
log=$scratch/log
fuzz=false
if [ "${1:-}" = "--fuzz" ]; then
  fuzz=true
  shift
fi
if [ $# -gt 0 ]; then
  patches=("$@")
else
  patches=("$root"/scripts/mutants/*.patch)
fi

# The scratch copy lies inside this repository's tree, but is no checkout
# of it: git there (git apply, and the tests that ask git for the sources)
# must not find the repository above it.
export GIT_CEILING_DIRECTORIES=$scratch

die() {
  echo "mutation-run: $*" >&2
  exit 2
}

# The working tree as it stands (what git tracks and what it would track),
# copied with the files' times, so that the build there only makes again
# what changed since the last run.
copy_tree() {
  rm -rf "$src"
  mkdir -p "$src" "$log"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    tar --create --null --files-from=- --ignore-failed-read --file=- 2>/dev/null) |
    tar --extract --directory="$src" || die "cannot copy the working tree into $src"
}

# git apply as a patch program in the scratch copy.
apply() {
  (cd "$src" && git apply "$@")
}

configure() {
  [ -f "$build/CMakeCache.txt" ] && return 0
  local gen=()
  command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
  cmake -S "$src" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log/configure" 2>&1 ||
    die "cmake failed, see $log/configure"
}

# The first few tests that failed in a ctest log.
failed_tests() {
  sed -n '/The following tests FAILED/,$p' "$1" | grep -E '^[[:space:]]*[0-9]+ - ' |
    sed -E 's/^[[:space:]]*[0-9]+ - ([^ ]+).*/\1/' | head -3 | paste -sd ' ' -
}

# The files a patch changes.
patched_files() {
  sed -n 's|^+++ b/||p' "$1"
}

# The copy is fresh, with the tree's times, but the build may still hold
# what a mutant of an earlier run made of its files (one that ended with it
# in, or before the build behind it): the files that any patch changes are
# made again.
remake_patched_files() {
  local patch file
  for patch in "$root"/scripts/mutants/*.patch "${patches[@]}"; do
    while read -r file; do
      [ -f "$src/$file" ] && touch "$src/$file"
    done < <(patched_files "$patch")
  done
}

# One mutant: what became of it, a word, and then what said so.
try_mutant() {
  local patch=$1 name=$2
  if ! apply --check "$patch" >/dev/null 2>&1; then
    echo "stale"
    return
  fi
  apply "$patch" || die "cannot put $name in"
  local verdict
  if ! cmake --build "$build" -j "$jobs" >"$log/$name.build" 2>&1; then
    verdict="no-build"
  elif ! (cd "$build" && ctest -L unit -j "$jobs" --timeout 120 >"$log/$name.unit" 2>&1); then
    verdict="caught-unit $(failed_tests "$log/$name.unit")"
  elif ! (cd "$build" && ctest -j "$jobs" --timeout 300 >"$log/$name.suite" 2>&1); then
    verdict="caught-suite $(failed_tests "$log/$name.suite")"
  elif $fuzz && ! (cd "$src" && FUZZ_SEED=1 FUZZ_RUNS=10000 fuzz/run.sh 120 >"$log/$name.fuzz" 2>&1); then
    verdict="caught-fuzz"
  else
    verdict="survived"
  fi
  apply -R "$patch" || die "cannot take $name out again"
  echo "$verdict"
}

command -v git >/dev/null 2>&1 || die "git is not installed"
command -v cmake >/dev/null 2>&1 || die "cmake is not installed"
[ ${#patches[@]} -gt 0 ] && [ -f "${patches[0]}" ] || die "no patches"

copy_tree
remake_patched_files
configure
echo "mutation-run: the tree as it stands, built and tested first (logs in $log)"
cmake --build "$build" -j "$jobs" >"$log/baseline.build" 2>&1 || die "the tree does not build, see $log/baseline.build"
(cd "$build" && ctest -j "$jobs" --timeout 300 >"$log/baseline.suite" 2>&1) ||
  die "the suite fails without a mutant ($(failed_tests "$log/baseline.suite")): mend that first"

declare -a rows=()
survivors=0
stale=0
caught=0
for patch in "${patches[@]}"; do
  patch=$(cd "$(dirname "$patch")" && pwd)/$(basename "$patch")
  name=$(basename "$patch" .patch)
  fault=$(sed -n 's/^Fault: //p' "$patch" | head -1)
  start=$(date +%s)
  verdict=$(try_mutant "$patch" "$name") || exit 2
  word=${verdict%% *}
  by=${verdict#"$word"}
  printf '%-48s %-13s %4ss %s\n' "$name" "$word" "$(($(date +%s) - start))" "$by"
  rows+=("$name|$word|$fault")
  case $verdict in
  caught*) caught=$((caught + 1)) ;;
  stale) stale=$((stale + 1)) ;;
  *) survivors=$((survivors + 1)) ;;
  esac
done
echo
echo "mutation-run: ${#patches[@]} mutants: $caught caught, $survivors not caught, $stale stale"
for row in "${rows[@]}"; do
  IFS='|' read -r name verdict fault <<<"$row"
  case $verdict in
  survived | no-build) echo "  $verdict: $name: $fault" ;;
  stale) echo "  stale (write it again against the code as it stands): $name" ;;
  esac
done
[ $survivors -eq 0 ] && [ $stale -eq 0 ]

#!/usr/bin/env bash
# Fuzzes the conversion for the given number of seconds (default 60):
#   fuzz/run.sh [seconds]
# Builds the target with clang into build-fuzz/ and runs it from a copy of
# the seed corpus in fuzz/corpus, so that the run writes nothing into the
# repository; inputs that break a rule go to build-fuzz/artifacts/. The
# fuzzer's progress goes to build-fuzz/fuzz.log; the script says one line,
# its verdict, or on a finding the end of that log too. Without clang or
# its fuzzer runtime the run is skipped (exit 0); a finding makes the
# script fail. FUZZ_FORKS=n runs n fuzzing processes side by side;
# FUZZ_SEED=s and FUZZ_RUNS=n make a run repeatable (the same inputs in the
# same order, at most n of them), as the test run wants.
set -u

seconds=${1:-60}
forks=${FUZZ_FORKS:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
artifacts=$build/artifacts
log=$build/fuzz.log

skip() {
  echo "************************************************************" >&2
  echo "*** fuzz: SKIPPED, the fuzz run did not take place: $*" >&2
  echo "************************************************************" >&2
  exit 0
}

case $seconds in '' | *[!0-9]*) echo "usage: fuzz/run.sh [seconds]" >&2; exit 2 ;; esac
case $forks in '' | *[!0-9]* | 0) echo "fuzz: FUZZ_FORKS must be a positive number" >&2; exit 2 ;; esac

command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1 \
  || skip "clang is not installed (apt-get install clang libclang-rt-14-dev)"
command -v cmake >/dev/null 2>&1 || skip "cmake is not installed"

# The fuzzer runtime is there when a trivial target links against it.
probe=$(mktemp -d "${TMPDIR:-/tmp}/norvo-fuzz-probe.XXXXXX") || exit 1
trap 'rm -rf "$probe"' EXIT
printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
  'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$probe/p.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >"$probe/log" 2>&1 \
  || skip "clang's fuzzer runtime is missing (libclang-rt-14-dev, libclang_rt.fuzzer-x86_64.a)"

# A build directory configured with another compiler is made afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNORVO_FUZZ=ON -DNORVO_TESTS=OFF >"$probe/configure.log" 2>&1 \
    || { cat "$probe/configure.log" >&2; echo "fuzz: FAILED to configure build-fuzz" >&2; exit 1; }
fi
cmake --build "$build" --target convert_fuzz -j "$(nproc)" >"$probe/build.log" 2>&1 \
  || { cat "$probe/build.log" >&2; echo "fuzz: FAILED to build the fuzz target" >&2; exit 1; }

work=$probe/corpus
mkdir -p "$work" "$artifacts"
cp "$root"/fuzz/corpus/* "$work"/ 2>/dev/null

fork_args=()
[ "$forks" -gt 1 ] && fork_args=(-fork="$forks")
[ -n "${FUZZ_SEED:-}" ] && fork_args+=(-seed="$FUZZ_SEED")
[ -n "${FUZZ_RUNS:-}" ] && fork_args+=(-runs="$FUZZ_RUNS")
# libFuzzer writes its per-process logs into the current directory.
status=0
started=$SECONDS
(cd "$probe" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/fuzz/convert_fuzz" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
  -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1 "${fork_args[@]}" \
  "$work") >"$log" 2>&1 || status=$?
took=$((SECONDS - started))
# The inputs run: the final statistics, or else the last progress line.
runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
[ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
runs="${runs:-an unknown number of} runs in ${took}s (${forks} process(es)), progress in build-fuzz/fuzz.log"
if [ "$status" -ne 0 ]; then
  finding=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
  echo "fuzz: the last 100 lines of build-fuzz/fuzz.log:" >&2
  tail -n 100 "$log" >&2
  echo "************************************************************" >&2
  echo "*** fuzz: FINDING (exit $status) after $runs" >&2
  echo "*** the input: ${finding:-none written; see $artifacts/}" >&2
  echo "*** (its first two bytes are the line length and the Control-D option);" >&2
  echo "*** run it again with: build-fuzz/fuzz/convert_fuzz <that file>" >&2
  echo "************************************************************" >&2
  exit 1
fi
echo "fuzz: clean: $runs"

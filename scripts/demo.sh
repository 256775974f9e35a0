#!/usr/bin/env bash
# Converts the sample files in examples/ with the freshly built norvo and
# shows where the results went. The closing words on each sample are read
# from norvo's own lines, so that they say what this run did.
set -eu
norvo=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/demo-out"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
echo "\$ cd demo-out && norvo -60 '../examples/*.*' pps"
# Quoted, so that norvo expands the wildcard itself (DOS rules, any case).
status=0
said=$("$norvo" -60 '../examples/*.*' pps </dev/null 2>&1) || status=$?
printf '%s\n' "$said"
echo

# A converted file has its end line, "IN ==> OUT (line N) (done)".
converted=() others=()
for sample in "$top"/examples/*; do
  name=$(basename "$sample")
  if printf '%s\n' "$said" | grep -F -- "/$name ==> " | grep -q ' (done)$'; then
    converted+=("$name")
  else
    others+=("$name")
  fi
done
total=$((${#converted[@]} + ${#others[@]}))
if [ ${#others[@]} -eq 0 ]; then
  echo "norvo converted all $total samples (exit status $status)."
else
  echo "norvo converted ${#converted[@]} of the $total samples (exit status $status);"
  echo "not converted: ${others[*]} (norvo's message above says why)."
fi
echo
echo "The converted files are in $out:"
ls -l "$out"
first=$(ls "$out" | head -n 1)
if [ -n "$first" ]; then
  echo
  echo "Line ends of the first converted file (od -c, first lines):"
  od -c "$out/$first" | head -n 6
fi
# A file given up is part of what the demo may show (exit status 2);
# any other failure is the demo's.
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || exit "$status"

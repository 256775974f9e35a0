#!/usr/bin/env bash
# Converts the sample files in examples/ with the freshly built norvo and
# shows where the results went.
set -eu
norvo=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/demo-out"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
echo "\$ cd demo-out && norvo -60 '../examples/*.*' pps"
# Quoted, so that norvo expands the wildcard itself (DOS rules, any case).
"$norvo" -60 '../examples/*.*' pps </dev/null
echo
echo "(image.ps is given up on purpose: its hexadecimal image data has no place"
echo " where a line may be broken; what was converted before it stays.)"
echo
echo "The converted files are in $out:"
ls -l "$out"
echo
echo "Line ends of the first converted file (od -c, first lines):"
first=$(ls "$out" | head -n 1)
od -c "$out/$first" | head -n 6

#!/usr/bin/env bash
# Runs ctest in a build directory with the arguments given and keeps its
# log narrow: CTest pads every result line with dots to the longest test
# name, which here is wider than a terminal; the dots go, nothing else does.
#   scripts/ctest-log.sh BUILD_DIR [ctest arguments...]
set -u
dir=$1
shift
cd "$dir" || exit 1
ctest "$@" 2>&1 | sed -u -E 's/ \.{2,}( |\*)/ \1/'
exit "${PIPESTATUS[0]}"

#!/usr/bin/env bash
# Converts the sample files in examples/ with the freshly built norvo.
set -eu
norvo=$(realpath "$1")
echo "norvo built at $norvo"

#!/usr/bin/env bash
# Runs the conversion fuzzer for the given number of seconds.
echo "fuzz: not built yet"

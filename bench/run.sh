#!/usr/bin/env bash
# Throughput benchmark of norvo against the tools a user would combine.
echo "bench: not written yet"

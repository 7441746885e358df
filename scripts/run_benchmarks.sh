#!/usr/bin/env bash
# Runs every benchmark: the compiled ones in the given folder of programs, then the scripts that drive whole worlds.
set -euo pipefail
shopt -s nullglob

programs=$1
for benchmark in "$programs"/*_benchmark; do "$benchmark"; done
for benchmark in "$(dirname "$0")"/../benchmarks/*_benchmark.py; do python3 "$benchmark" "$programs"; done

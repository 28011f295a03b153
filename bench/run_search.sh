#!/usr/bin/env bash
# Builds a catalogue of 1 000 000 items (once) and runs the search benchmark on it.
# Usage: bench/run_search.sh [build-dir] [database] [items=1000000] [search_bench flags...]
set -euo pipefail
build=${1:-build}
db=${2:-$build/search_bench.db}
items=${3:-1000000}
if [ ! -s "$db" ]; then
  "$build/appserver/durnak-admin" --db "$db" init
  "$build/appserver/durnak-admin" --db "$db" seed --items "$items" --no-pictures
fi
# Migrations of a newer server first, then the workstation the benchmark signs in from.
"$build/appserver/durnak-admin" --db "$db" init >/dev/null
"$build/appserver/durnak-admin" --db "$db" bind-workstation --user DEMO --computer-id BENCH-SEARCH-0001 >/dev/null
"$build/bench/search_bench" --db "$db" "${@:4}"

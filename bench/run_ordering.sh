#!/usr/bin/env bash
# Builds a demo catalogue (once) and runs the ordering benchmark on it.
# Usage: bench/run_ordering.sh [build-dir] [items] [database] [ordering_bench flags...]
#   items: 20000 by default (the demo's size); 1000000 gives the catalogue of run_search.sh.
set -euo pipefail
build=${1:-build}
items=${2:-20000}
db=${3:-$build/ordering_bench_$items.db}
if [ ! -s "$db" ]; then
  "$build/appserver/durnak-admin" --db "$db" init
  "$build/appserver/durnak-admin" --db "$db" seed --items "$items" --no-pictures
fi
# Migrations of a newer server first, then the workstation the benchmark signs in from.
"$build/appserver/durnak-admin" --db "$db" init >/dev/null
"$build/appserver/durnak-admin" --db "$db" bind-workstation --user DEMO --computer-id BENCH-ORDER-0001 >/dev/null
"$build/bench/ordering_bench" --db "$db" "${@:4}"

#!/usr/bin/env bash
# Builds a demo catalogue (once) and runs the ordering benchmark on it.
# Usage: bench/run_ordering.sh [build-dir] [items] [database] [ordering_bench flags...]
#   items: 20000 by default (the demo's size); 1000000 gives the catalogue of run_search.sh.
set -euo pipefail
build=${1:-build}
items=${2:-20000}
db=${3:-$build/ordering_bench_$items.db}
source "$(dirname "$0")/seeded_catalogue.sh"
seeded_catalogue "$build" "$db" "$items" DEMO BENCH-ORDER-0001
"$build/bench/ordering_bench" --db "$db" "${@:4}"

#!/usr/bin/env bash
# Builds a catalogue of 1 000 000 items (once) and runs the search benchmark on it.
# Usage: bench/run_search.sh [build-dir] [database] [items=1000000] [search_bench flags...]
#   e.g. bench/run_search.sh build /tmp/search20k.db 20000 --iterations 400
#   DURNAK_SERVER=PATH runs another durnak-server binary (the before run of a comparison);
#   DURNAK_PERF=FILE records a CPU profile of the server (perf report -i FILE).
set -euo pipefail
build=${1:-build}
db=${2:-$build/search_bench.db}
items=${3:-1000000}
source "$(dirname "$0")/seeded_catalogue.sh"
seeded_catalogue "$build" "$db" "$items" DEMO BENCH-SEARCH-0001
"$build/bench/search_bench" --db "$db" "${@:4}"

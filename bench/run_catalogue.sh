#!/usr/bin/env bash
# Stock search from Enter to rows shown, as a ratio to the server call alone, on a catalogue
# of 1 000 000 items (made once, outside the repository).
# Usage: bench/run_catalogue.sh [build-dir] [database] [items=1000000] [catalogue_bench flags...]
set -euo pipefail
build=${1:-build}
db=${2:-/work/bench-data/big.db}
items=${3:-1000000}
computer_id=BENCH-CATALOGUE-0001
source "$(dirname "$0")/seeded_catalogue.sh"
seeded_catalogue "$build" "$db" "$items" demo "$computer_id"
QT_QPA_PLATFORM=offscreen "$build/bench/catalogue_bench" --db "$db" --computer-id "$computer_id" "${@:4}"

#!/usr/bin/env bash
# Builds a demo catalogue (once) and measures a call per connection in clear, over TLS with a
# resumed session and over TLS with a full handshake, in the same run, with the ratios.
# Usage: bench/run_tls.sh [build-dir] [items] [database] [tls_call_bench flags...]
set -euo pipefail
build=${1:-build}
items=${2:-20000}
db=${3:-$build/tls_bench_$items.db}
source "$(dirname "$0")/seeded_catalogue.sh"
seeded_catalogue "$build" "$db" "$items" DEMO BENCH-TLS-0001
"$build/bench/tls_call_bench" --db "$db" "${@:4}"

#!/usr/bin/env bash
# Builds a demo catalogue (once) and measures a call per connection in clear, over TLS with a
# resumed session and over TLS with a full handshake, in the same run, with the ratios.
# Usage: bench/run_tls.sh [build-dir] [items] [database] [tls_call_bench flags...]
set -euo pipefail
build=${1:-build}
items=${2:-20000}
db=${3:-$build/tls_bench_$items.db}
if [ ! -s "$db" ]; then
  "$build/appserver/durnak-admin" --db "$db" init
  "$build/appserver/durnak-admin" --db "$db" seed --items "$items" --no-pictures
fi
# Migrations of a newer server first, then the workstation the benchmark signs in from.
"$build/appserver/durnak-admin" --db "$db" init >/dev/null
"$build/appserver/durnak-admin" --db "$db" bind-workstation --user DEMO --computer-id BENCH-TLS-0001 >/dev/null
"$build/bench/tls_call_bench" --db "$db" "${@:4}"

#!/usr/bin/env bash
# A server call from the desktop client's connection class over TLS as a ratio to the same call in
# clear, measured in one run against two servers on the same data (clear and TLS calls alternate;
# medians of each call's time, the median of 3 repetitions).
# Usage: bench/run_client_tls.sh [build-dir] [benchmark flags...]
set -euo pipefail
build=${1:-build}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/client_tls_bench" --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "${@:2}" >/dev/null
python3 - "$out" <<'PY'
import json, sys
print(f"{'call':16s} {'clear':>10s} {'TLS':>10s} {'TLS/clear':>10s} {'new TLS links/call':>19s}")
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name", "median") != "median":
        continue
    name = b.get("run_name", b["name"]).split("/real_time")[0]
    print(f"{name:16s} {b['clear_us']:7.1f} us {b['tls_us']:7.1f} us {b['ratio']:9.2f}x {b['tls_links']:19.2f}")
PY

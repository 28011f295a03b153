#!/usr/bin/env bash
# A server call from the desktop client's connection class over TLS as a ratio to the same call in clear, measured in one run.
# Usage: bench/run_client_tls.sh [build-dir] [benchmark flags...]
set -euo pipefail
build=${1:-build}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/client_tls_bench" --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "${@:2}" >/dev/null
python3 - "$out" <<'PY'
import json, sys
runs = {b["name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name", "median") == "median"}
for kind in ("NewLink", "KeptLink"):
    clear = next(v for k, v in runs.items() if k.startswith(kind + "/tls:0"))
    tls = next(v for k, v in runs.items() if k.startswith(kind + "/tls:1"))
    print(f"{kind:9s} clear {clear/1000:8.1f} us   TLS {tls/1000:8.1f} us   TLS/clear {tls/clear:5.2f}x")
PY

#!/usr/bin/env bash
# A call per connection in clear, over TLS with a resumed session and with a full handshake,
# in the same run, with the ratios to the call in clear.
# Usage: bench/run_tls.sh [build-dir] [--iterations N] [benchmark flags...]
set -euo pipefail
build=${1:-build}
"$build/bench/tls_call_bench" "${@:2}"

#!/usr/bin/env bash
# Sign-in to start-up done and the stock search, at no delay and through a proxy adding 50 ms
# each way (a 100 ms round trip), on a copy of the demo data; the delay's cost in round trips.
# Usage: bench/run_roundtrips.sh [build-dir] [roundtrip_bench flags...]
set -euo pipefail
build=${1:-build}
QT_QPA_PLATFORM=offscreen "$build/bench/roundtrip_bench" "${@:2}"

#!/usr/bin/env bash
# Builds the Debian packages durnak-server and durnak-b2b into BUILD_DIR/packages/, reusing
# the build folder (default build/): only the packaged programs are built if missing.
# Usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=(durnak-server durnak-admin)
grep -q '^DURNAK_BUILD_CLIENT:BOOL=ON' "$build/CMakeCache.txt" && targets+=(durnak-b2b)
cmake --build "$build" --target "${targets[@]}"
(cd "$build" && cpack -G DEB)
ls -1 "$build"/packages/*.deb

#!/usr/bin/env bash
# Cross-builds the Windows client (durnak-b2b.exe) and its tests that run without a server,
# with the kit of scripts/windows/kit.sh.
#
#   scripts/windows/build.sh [-DNAME=VALUE...]    deployment values as for the Linux build
#                                                 (DURNAK_UPDATE_PUBLIC_KEY, DURNAK_PUBLIC_SERVER...)
# Build folder: DURNAK_WINDOWS_BUILD (default build-windows in the checkout).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
KIT=${DURNAK_WINDOWS_KIT:-$HOME/.cache/durnak-windows-kit}
BUILD=${DURNAK_WINDOWS_BUILD:-$ROOT/build-windows}
JOBS=${DURNAK_JOBS:-2}

if [[ ! -e $KIT/current ]]; then
    echo "No Windows kit in $KIT: run scripts/windows/kit.sh first (about an hour, once)." >&2
    exit 1
fi
PREFIX=$(readlink -f "$KIT/current")
export DURNAK_WINDOWS_PREFIX=$PREFIX

cmake -S "$ROOT" -B "$BUILD" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$PREFIX/mingw.cmake" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DDURNAK_WINDOWS_CLIENT=ON -DDURNAK_BOOST_INCLUDE="$PREFIX/boost" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/windows/wine-run.sh" "$@"
nice -n 10 cmake --build "$BUILD" -j"$JOBS"
echo "Built: $BUILD/client/program/durnak-b2b.exe"

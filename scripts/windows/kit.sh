#!/usr/bin/env bash
# Builds, once, the kit the Windows client is cross-built with: Debian's MinGW-w64 compilers plus
# Qt, libsodium, libxlsxwriter and GoogleTest for Windows, each built from the source package of
# the version Debian ships (so the Windows program uses the same Qt as the Linux one). Boost is
# used header-only. (The Windows client keeps the password in the Credential Manager itself.)
#
#   scripts/windows/kit.sh [STEP...]     default: every step, in order
#
# The kit goes to DURNAK_WINDOWS_KIT (default ~/.cache/durnak-windows-kit), into a folder named
# after the versions it holds; "current" points at the last complete one. Every step stamps its
# completion there, so a rerun (or a run after a failure) goes on where it stopped, and two runs
# never build the same step at once. Start it niced on a shared machine:
#   nohup nice -n 10 bash scripts/windows/kit.sh > ~/.cache/durnak-windows-kit.log 2>&1 &
# Needs root for apt-get (it installs packages by name and adds a deb-src entry derived from the
# machine's own Debian sources file).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
KIT=${DURNAK_WINDOWS_KIT:-$HOME/.cache/durnak-windows-kit}
JOBS=${DURNAK_JOBS:-2}
TRIPLET=x86_64-w64-mingw32

PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          libz-mingw-w64-dev wine wine64 nsis osslsigncode qt6-translations-l10n
          qt6-base-dev qt6-base-dev-tools qtkeychain-qt6-dev libsodium-dev libxlsxwriter-dev libboost-json1.81-dev
          googletest dpkg-dev autoconf automake libtool cmake ninja-build pkg-config xvfb x11-apps imagemagick)

log() { printf '== %s  %s\n' "$(date -u +%H:%M:%S)" "$*"; }

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    if ((${#missing[@]})); then
        log "installing ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# A deb-src twin of every entry of the machine's Debian sources file: same URIs, suites,
# components and key, so source packages come from where the binaries came from.
add_deb_src() {
    local system=/etc/apt/sources.list.d/debian.sources
    local ours=/etc/apt/sources.list.d/durnak-windows-kit-src.sources
    if [[ -e $ours ]] || grep -qs '^Types:.*deb-src' "$system"; then return; fi
    [[ -r $system ]] || { echo "no $system to derive a deb-src entry from" >&2; exit 1; }
    log "adding $ours from $system"
    sed -E 's/^Types:.*$/Types: deb-src/' "$system" > "$ours"
    apt-get update
}

# Version of the source package behind an installed binary package.
source_version() { dpkg-query -W -f '${source:Version}' "$1"; }

QT_VERSION=$(source_version qt6-base-dev 2>/dev/null || true)
GCC_VERSION=$(dpkg-query -W -f '${Version}' g++-mingw-w64-x86-64-posix 2>/dev/null || true)

kit_key() {
    local q=${QT_VERSION%%+*} g=${GCC_VERSION%%-*}
    echo "qt${q}-mingw${g}-$(printf '%s' "$QT_VERSION/$GCC_VERSION/$(source_version qtkeychain-qt6-dev)/$(source_version libsodium-dev)/$(source_version libxlsxwriter-dev)/$(dpkg-query -W -f '${Version}' googletest)" | sha1sum | cut -c1-8)"
}

# step NAME FUNCTION: runs FUNCTION once per kit, under a lock, stamping its duration.
step() {
    local name=$1 fn=$2 stamp="$PREFIX/.stamps/$1"
    mkdir -p "$PREFIX/.stamps" "$KIT/locks"
    exec {lock}>"$KIT/locks/$name.lock"
    flock "$lock"
    if [[ -e $stamp ]]; then
        log "$name: done before ($(cat "$stamp") s)"
    else
        log "$name: start"
        local t0=$SECONDS
        "$fn"
        echo $((SECONDS - t0)) > "$stamp"
        log "$name: done in $((SECONDS - t0)) s"
    fi
    exec {lock}>&-
}

# Unpacks the source package behind BINARY (at the installed version) into $KIT/src; prints its folder.
fetch_source() {
    local binary=$1 srcpkg version dir
    srcpkg=$(dpkg-query -W -f '${source:Package}' "$binary")
    version=$(source_version "$binary")
    dir="$KIT/src/${srcpkg}_${version}"
    if [[ ! -e $dir/.unpacked ]]; then
        rm -rf "$dir"; mkdir -p "$dir"
        (cd "$dir" && apt-get source --only-source "$srcpkg=$version" >&2)
        touch "$dir/.unpacked"
    fi
    find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1
}

cmake_cross() {  # cmake_cross SOURCE BUILD [ARGS...]
    local src=$1 build=$2; shift 2
    # A build folder configured before goes on where it stopped (Ninja reruns CMake if needed).
    [[ -f $build/build.ninja ]] || cmake -S "$src" -B "$build" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$PREFIX/mingw.cmake" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
    cmake --build "$build" -j"$JOBS"
    cmake --install "$build"
}

build_qtbase() {
    local src; src=$(fetch_source qt6-base-dev)
    # Only what the client needs; Schannel (Windows' own TLS) instead of OpenSSL. OpenGL stays on:
    # 6.4's windows platform plugin does not compile without it. Debian's source drops the
    # accessibility and tablet third-party code, so those features stay off.
    cmake_cross "$src" "$KIT/build/qtbase" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_accessibility=OFF -DFEATURE_tabletevent=OFF \
        -DINPUT_openssl=no -DFEATURE_schannel=ON -DFEATURE_opengl=ON
}

build_sodium() {
    local src; src=$(fetch_source libsodium-dev)
    # Debian's source keeps no generated configure script.
    [[ -x $src/configure ]] || (cd "$src" && autoreconf -fi >/dev/null)
    rm -rf "$KIT/build/sodium"; mkdir -p "$KIT/build/sodium"
    (cd "$KIT/build/sodium" &&
     CC="ccache $TRIPLET-gcc-posix" "$src/configure" --host=$TRIPLET --prefix="$PREFIX" \
        --enable-shared --disable-static --disable-dependency-tracking >/dev/null &&
     make -j"$JOBS" >/dev/null && make install >/dev/null)
}

build_xlsxwriter() {
    local src; src=$(fetch_source libxlsxwriter-dev)
    local minizip=ON
    # Upstream's own minizip where the source still has it; otherwise the one of MinGW's zlib.
    [[ -d $src/third_party/minizip ]] && minizip=OFF
    # Under MinGW the library opens files by their bytes in the ANSI code page, so a workbook
    # path with Turkish letters (UTF-8) comes out garbled: it takes the wide-character path it
    # has for Windows instead (the file and the zip writer's own Windows I/O).
    sed -i '/^#ifdef __MINGW32__$/,/^#endif$/{/^#ifdef __MINGW32__$/d;/^#undef _WIN32$/d;/^#endif$/d}' \
        "$src/src/utility.c" "$src/src/packager.c"
    sed -i '/third_party\/minizip\/ioapi.c third_party\/minizip\/zip.c/{n;s/if(MSVC)/if(WIN32)/}' "$src/CMakeLists.txt"
    cmake_cross "$src" "$KIT/build/xlsxwriter" -DBUILD_SHARED_LIBS=ON -DUSE_SYSTEM_MINIZIP=$minizip \
        -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
}

build_googletest() {
    local src=/usr/src/googletest
    cmake_cross "$src" "$KIT/build/googletest" -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
}

# Boost is used header-only on Windows (Boost.JSON compiled in from its src.hpp): the host's
# headers, under a folder of their own so that no other host header is seen.
build_boost() {
    [[ -d /usr/include/boost/json ]] || { echo "Boost.JSON headers missing (libboost-json1.81-dev)" >&2; exit 1; }
    mkdir -p "$PREFIX/boost"
    ln -sfn /usr/include/boost "$PREFIX/boost/boost"
}

main() {
    mkdir -p "$KIT"
    if [[ " $* " != *" --no-packages "* ]]; then install_packages; add_deb_src; fi
    QT_VERSION=$(source_version qt6-base-dev)
    GCC_VERSION=$(dpkg-query -W -f '${Version}' g++-mingw-w64-x86-64-posix)
    PREFIX="$KIT/$(kit_key)"
    export DURNAK_WINDOWS_PREFIX=$PREFIX
    mkdir -p "$PREFIX"
    # The kit keeps its own toolchain file: Qt's qt-cmake refers to it long after this checkout.
    cmp -s "$HERE/mingw.cmake" "$PREFIX/mingw.cmake" || cp "$HERE/mingw.cmake" "$PREFIX/mingw.cmake"
    log "kit: $PREFIX"

    local steps=("$@"); steps=("${steps[@]/--no-packages}")
    local all=(qtbase boost sodium xlsxwriter googletest)
    local wanted=()
    for s in "${steps[@]}"; do [[ -n $s ]] && wanted+=("$s"); done
    ((${#wanted[@]})) || wanted=("${all[@]}")
    for s in "${wanted[@]}"; do step "$s" "build_$s"; done

    local complete=1
    for s in "${all[@]}"; do [[ -e $PREFIX/.stamps/$s ]] || complete=0; done
    if ((complete)); then
        ln -sfn "$(basename "$PREFIX")" "$KIT/current"
        log "kit complete: $KIT/current -> $(basename "$PREFIX")"
    fi
}

main "$@"

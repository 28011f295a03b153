#!/usr/bin/env bash
# Makes the Windows setup DurnakOtoSetup.exe (NSIS) from the cross build of build.sh: the
# program, the DLLs it and its plugins import (found by walking their import tables, nothing
# else), the Qt plugins it needs, Qt's Turkish texts.
#
#   scripts/windows/setup.sh [--sign CERT KEY] [--out FILE]
# --sign: signs the program, the uninstaller and the setup with the dealer's code-signing
# certificate and key (PEM; osslsigncode), and checks the signature. The setup is then
# published for the update with: durnak-admin publish-setup DurnakOtoSetup.exe --key ...
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
HERE=$ROOT/scripts/windows
KIT=${DURNAK_WINDOWS_KIT:-$HOME/.cache/durnak-windows-kit}
BUILD=${DURNAK_WINDOWS_BUILD:-$ROOT/build-windows}
OUT=$BUILD/DurnakOtoSetup.exe
CERT= KEY=
while (($#)); do
    case $1 in
        --sign) CERT=$(readlink -f "$2"); KEY=$(readlink -f "$3"); shift 3 ;;
        --out) OUT=$(readlink -f "$2"); shift 2 ;;
        *) echo "usage: $0 [--sign CERT KEY] [--out FILE]" >&2; exit 2 ;;
    esac
done

PREFIX=$(readlink -f "$KIT/current")
EXE=$BUILD/client/program/durnak-b2b.exe
[[ -f $EXE ]] || { echo "No $EXE: run scripts/windows/build.sh first." >&2; exit 1; }
VERSION=$(sed -n 's/^DURNAK_PROGRAM_VERSION:STRING=//p' "$BUILD/CMakeCache.txt")
STAGE=$BUILD/setup/stage
rm -rf "$BUILD/setup"; mkdir -p "$STAGE"

sign() {  # sign FILE: in place
    osslsigncode sign -certs "$CERT" -key "$KEY" -h sha256 -n "Durnak Otomotiv B2B Programı" \
        -in "$1" -out "$1.imzali" >/dev/null
    mv "$1.imzali" "$1"
}

# What Windows has itself is not shipped; every other DLL comes from the kit or MinGW.
DLL_DIRS=("$PREFIX/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
          /usr/x86_64-w64-mingw32/lib)
find_dll() {
    local d; for d in "${DLL_DIRS[@]}"; do [[ -f $d/$1 ]] && { echo "$d/$1"; return; }; done
}
declare -A shipped=()
ship_imports() {  # ship_imports FILE: the DLLs FILE imports, and theirs
    local dll path
    for dll in $(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'); do
        [[ -n ${shipped[$dll]:-} ]] && continue
        path=$(find_dll "$dll") || true
        [[ -z $path ]] && continue   # a system DLL
        shipped[$dll]=1
        cp "$path" "$STAGE/$dll"
        ship_imports "$path"
    done
}

cp "$EXE" "$STAGE/"
for plugin in platforms/qwindows tls/qschannelbackend imageformats/qgif imageformats/qjpeg imageformats/qico; do
    if [[ -f $PREFIX/plugins/$plugin.dll ]]; then
        mkdir -p "$STAGE/$(dirname "$plugin")"
        cp "$PREFIX/plugins/$plugin.dll" "$STAGE/$plugin.dll"
    fi
done
[[ -f $STAGE/platforms/qwindows.dll ]] || { echo "The kit has no windows platform plugin." >&2; exit 1; }
while IFS= read -r f; do ship_imports "$f"; done < <(find "$STAGE" -name '*.exe' -o -name '*.dll')
mkdir -p "$STAGE/translations"
cp /usr/share/qt6/translations/qtbase_tr.qm "$STAGE/translations/"
printf '[Paths]\nPrefix=.\nPlugins=.\nTranslations=translations\n' > "$STAGE/qt.conf"
find "$STAGE" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded
[[ -n $CERT ]] && sign "$STAGE/durnak-b2b.exe"

# The File lines for the setup, the Delete lines for the uninstaller.
FILES=$BUILD/setup/files.nsh
{
    echo '!ifndef UNINSTALLING'
    (cd "$STAGE" && find . -type d | sort) | while read -r d; do
        d=${d#./}; [[ $d == . ]] && d=
        echo "SetOutPath \"\$INSTDIR${d:+\\${d//\//\\}}\""
        (cd "$STAGE/${d:-.}" && find . -maxdepth 1 -type f | sort) | while read -r f; do
            echo "File \"$STAGE/${d:+$d/}${f#./}\""
        done
    done
    echo 'SetOutPath "$INSTDIR"'
    echo '!else'
    (cd "$STAGE" && find . -type f | sort) | while read -r f; do f=${f#./}; echo "Delete \"\$INSTDIR\\${f//\//\\}\""; done
    (cd "$STAGE" && find . -mindepth 1 -type d | sort -r) | while read -r d; do d=${d#./}; echo "RMDir \"\$INSTDIR\\${d//\//\\}\""; done
    echo '!endif'
} > "$FILES"

UNSIGNED=$BUILD/setup/DurnakOtoSetup.exe
SIGN_UNINSTALLER=()
# NSIS signs the uninstaller it writes, before packing it, where a certificate is given.
[[ -n $CERT ]] && SIGN_UNINSTALLER=(-DSIGN_COMMAND="osslsigncode sign -certs \"$CERT\" -key \"$KEY\" -h sha256 -in \"%1\" -out \"%1.imzali\" && mv \"%1.imzali\" \"%1\"")
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$VERSION" -DSTAGE="$STAGE" -DFILES="$FILES" -DOUTFILE="$UNSIGNED" \
    "${SIGN_UNINSTALLER[@]}" "$HERE/DurnakOtoSetup.nsi"
if [[ -n $CERT ]]; then
    sign "$UNSIGNED"
    osslsigncode verify -in "$UNSIGNED" -CAfile "$CERT" >/dev/null
    echo "Signed; osslsigncode verify passes."
fi
mv "$UNSIGNED" "$OUT"
echo "$OUT ($(du -k "$OUT" | cut -f1) KiB, version $VERSION)"

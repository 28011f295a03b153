#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine with the kit's DLLs and Qt plugins
# found: the emulator CTest runs the Windows tests with, and what test.sh starts the client by.
#
#   scripts/windows/wine-run.sh PROGRAM.exe [ARGS...]
# WINEPREFIX: the Wine prefix (default ~/.cache/durnak-windows-wine, made on first use).
set -euo pipefail

KIT=${DURNAK_WINDOWS_KIT:-$HOME/.cache/durnak-windows-kit}
PREFIX=${DURNAK_WINDOWS_PREFIX:-$(readlink -f "$KIT/current")}
export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/durnak-windows-wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko prompts, and no menu entries of the host desktop for what is installed.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=;mshtml=}

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="$(windows_path "$PREFIX/bin");$(windows_path "$gcc_dlls");$(windows_path /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$(windows_path "$PREFIX/plugins")
# The offscreen platform reads fonts from a folder (the windows platform asks Windows): the
# suites measure text in DejaVu Sans, as on Linux.
if [[ -z ${QT_QPA_FONTDIR:-} && -d /usr/share/fonts/truetype/dejavu ]]; then
    export QT_QPA_FONTDIR=$(windows_path /usr/share/fonts/truetype/dejavu)
fi

# Wine keeps the QT_ variables of the Linux side from Windows programs; their WINE-prefixed
# twins reach the program under their own names.
while IFS='=' read -r name _; do
    [[ $name == QT_* ]] && export "WINE$name=${!name}"
done < <(env)

# Windows as the dealer's customers have it: Turkish regional settings (Wine takes them from
# the locale it is started with; the numbers, dates and capitals of the program follow them).
exec env LC_ALL="${DURNAK_WINE_LOCALE:-tr_TR.UTF-8}" wine "$@"

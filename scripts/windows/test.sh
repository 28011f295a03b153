#!/usr/bin/env bash
# Tests the Windows program under Wine, with the kit of kit.sh:
#   1. the Windows test suites (protocol, workstation, data, grid) under wine64, offscreen;
#   2. the journey of windows_e2e_tests: the program's windows on the windows platform (Xvfb)
#      against the Linux durnak-server over TLS on loopback — sign-in as DEMO, search, basket,
#      order, a receipt PDF — and the picture docs/screenshots/windows-main.png;
#   3. the setup: a silent install that starts the program from its installed place, an update
#      to the next version through the update window (a signed setup published with
#      durnak-admin publish-setup), a tampered setup refused, the uninstaller.
#
#   scripts/windows/test.sh [units|e2e|setup]...     default: all three
#
# Builds what it needs: durnak-server and durnak-admin (Linux, build/), the Windows program
# and its tests with test deployment values (build-windows-test/, versions 2 and 3). Runs in a
# network namespace of its own: the server takes its fixed ports 9090 and 8080 on loopback.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
HERE=$ROOT/scripts/windows
KIT=${DURNAK_WINDOWS_KIT:-$HOME/.cache/durnak-windows-kit}
LINUX_BUILD=${DURNAK_LINUX_BUILD:-$ROOT/build}
TB=${DURNAK_WINDOWS_TEST_BUILD:-$ROOT/build-windows-test}
WORK=$TB/wine-test
STAGES=("$@"); ((${#STAGES[@]})) || STAGES=(units e2e setup)

log() { printf '== %s  %s\n' "$(date -u +%H:%M:%S)" "$*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[[ -e $KIT/current ]] || fail "no Windows kit in $KIT: run scripts/windows/kit.sh first"
PREFIX=$(readlink -f "$KIT/current")
export DURNAK_WINDOWS_PREFIX=$PREFIX

if [[ -z ${DURNAK_WINDOWS_TEST_NETNS:-} ]]; then
    for p in xvfb xdotool python3 openssl; do
        dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q 'ok installed' ||
            DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$p" >/dev/null
    done
    # Wine takes Turkish regional settings from a Turkish locale, and names files in its
    # character set: without the locale a file name with "ı" (Kaldır.exe) cannot be written.
    locale -a 2>/dev/null | grep -qix 'tr_TR.utf8' || localedef -i tr_TR -f UTF-8 tr_TR.UTF-8
    # The server's ports are fixed (the program's deployment values name them): a network of our own.
    exec unshare --net env DURNAK_WINDOWS_TEST_NETNS=1 bash "${BASH_SOURCE[0]}" "$@"
fi
ip link set lo up

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# --- what the tests run against ------------------------------------------------------------

log "Linux server and admin tool ($LINUX_BUILD)"
[[ -f $LINUX_BUILD/build.ninja ]] || cmake -S "$ROOT" -B "$LINUX_BUILD" -G Ninja >/dev/null
nice -n 10 cmake --build "$LINUX_BUILD" -j2 --target durnak-server durnak-admin >/dev/null
SERVER=$LINUX_BUILD/appserver/durnak-server
ADMIN=$LINUX_BUILD/appserver/durnak-admin

# The TLS certificate, the setup signing key and a code-signing certificate, made once per
# test build: the program carries the pin and the public key from the build on.
mkdir -p "$WORK"
[[ -s $WORK/tls/sunucu.crt ]] || "$ADMIN" tls-cert create --out "$WORK/tls" --host localhost,127.0.0.1 >/dev/null
[[ -s $WORK/imza/kurulum-imza.key ]] || "$ADMIN" signing-key create --out "$WORK/imza" >/dev/null
if [[ ! -s $WORK/kod/kod.crt ]]; then
    mkdir -p "$WORK/kod"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$WORK/kod/kod.key" -out "$WORK/kod/kod.crt" -days 3650 \
        -subj "/CN=Durnak Otomotiv Test/O=Durnak Otomotiv" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
fi
PIN=$(openssl x509 -in "$WORK/tls/sunucu.crt" -pubkey -noout | openssl pkey -pubin -outform der |
      openssl dgst -sha256 -binary | base64)
UPDATE_KEY=$(cat "$WORK/imza/kurulum-imza.pub")

# build_version N: the Windows program at version N with the test's deployment values, and
# its signed setup as $WORK/DurnakOtoSetup-N.exe.
build_version() {
    local t0=$SECONDS
    DURNAK_WINDOWS_BUILD=$TB "$HERE/build.sh" -DDURNAK_PROGRAM_VERSION="$1" \
        -DDURNAK_PUBLIC_SERVER=localhost -DDURNAK_LAN_SERVER=127.0.0.1 \
        -DDURNAK_WEB_ROOT=https://localhost:8080/ -DDURNAK_WHATS_MY_IP=https://localhost:8080/ip \
        -DDURNAK_SETUP_URL=https://localhost:8080/exe/DurnakOtoSetup.exe \
        -DDURNAK_SERVER_PIN_SHA256="$PIN" -DDURNAK_UPDATE_PUBLIC_KEY="$UPDATE_KEY" >/dev/null
    local t1=$SECONDS
    DURNAK_WINDOWS_BUILD=$TB "$HERE/setup.sh" --sign "$WORK/kod/kod.crt" "$WORK/kod/kod.key" \
        --out "$WORK/DurnakOtoSetup-$1.exe" | tail -1
    cp "$TB/setup/stage/durnak-b2b.exe" "$WORK/durnak-b2b-$1.exe"
    log "version $1: build $((t1 - t0)) s, setup $((SECONDS - t1)) s"
}
# The next version first: the tests then run on the build of the current one.
log "Windows program, versions 3 and 2 ($TB)"
build_version 3
build_version 2

# A fresh Wine prefix; its disk serial is the computer ID the server binds to DEMO.
# Turkish regional settings, as wine-run.sh gives the test suites (only to Wine: the host
# has no such locale for its own tools).
wine() { env LC_ALL="${DURNAK_WINE_LOCALE:-tr_TR.UTF-8}" wine "$@"; }
export WINEPREFIX=$WORK/wine WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
rm -rf "$WINEPREFIX"
wine wineboot --init >/dev/null 2>&1
WINE_SERIAL=$(wine wmic diskdrive get DeviceID,SerialNumber 2>/dev/null | iconv -f UTF-16 -t UTF-8 |
              tr -d '\r' | awk '$1 ~ /PHYSICALDRIVE0$/ {print toupper($2)}')
[[ -n $WINE_SERIAL ]] || fail "Wine reports no serial number for PHYSICALDRIVE0"
WIN_USER=$(wine cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')
WIN_HOME=$WINEPREFIX/drive_c/users/$WIN_USER
INSTALLED="$WIN_HOME/AppData/Local/Programs/Durnak Otomotiv"

# The server on a fresh demo database, TLS on both ports.
DB=$WORK/durnak.db
rm -f "$DB" "$DB"-*
"$ADMIN" --db "$DB" init >/dev/null
"$ADMIN" --db "$DB" seed --items 2000 >/dev/null
"$ADMIN" --db "$DB" bind-workstation --user DEMO --computer-id "$WINE_SERIAL" >/dev/null
"$SERVER" --db "$DB" --tls-cert "$WORK/tls/sunucu.crt" --tls-key "$WORK/tls/sunucu.key" > "$WORK/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "^web listening on" "$WORK/server.log" && break; sleep 0.2; done
grep -q "^web listening on" "$WORK/server.log" || { cat "$WORK/server.log"; fail "durnak-server did not start"; }

sql() { python3 - "$DB" "$@" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = db.execute(sys.argv[2], sys.argv[3:]).fetchall()
db.commit()
for r in rows: print("\t".join(str(v) for v in r))
EOF
}

# A display for the windows platform.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [[ -s $WORK/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$WORK/display")

# --- 1. the test suites ----------------------------------------------------------------------

units() {
    log "Windows test suites under Wine"
    # The suites find the kit's DLLs through wine-run.sh, CTest's emulator for this build.
    ctest --test-dir "$TB" --output-on-failure -j2 --timeout 600 -E '^windows_e2e'
}

# --- 2. the journey --------------------------------------------------------------------------

e2e() {
    log "journey of the Windows program against the Linux server"
    local stok; stok=$(sql "SELECT code, stokno FROM stock WHERE active = 1 AND list_price > 0 AND is_campaign = 0 ORDER BY stokno LIMIT 1")
    local siparisOnce; siparisOnce=$(sql "SELECT count(*) FROM orders WHERE carino = 1001")
    QT_QPA_PLATFORM=windows DURNAK_E2E_STOK_KODU=$(cut -f1 <<<"$stok") DURNAK_E2E_STOKNO=$(cut -f2 <<<"$stok") \
        DURNAK_E2E_EKRAN='C:\windows-main.png' \
        "$HERE/wine-run.sh" "$TB/tests/windows/windows_e2e_tests.exe"
    [[ $(sql "SELECT count(*) FROM orders WHERE carino = 1001") == $((siparisOnce + 1)) ]] ||
        fail "the order did not reach the server"
    [[ $(sql "SELECT customer_note FROM orders WHERE carino = 1001 ORDER BY id DESC LIMIT 1") == "Windows'tan sipariş: çğıöşü" ]] ||
        fail "the order's note did not arrive whole"
    mkdir -p "$ROOT/docs/screenshots"
    cp "$WINEPREFIX/drive_c/windows-main.png" "$ROOT/docs/screenshots/windows-main.png"
    log "journey passed; docs/screenshots/windows-main.png"
}

# --- 3. the setup ----------------------------------------------------------------------------

program_running() { pgrep -f 'durnak-b2b\.exe' >/dev/null; }
installed_version() {
    wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\DurnakOtomotivB2B' /v DisplayVersion 2>/dev/null |
        tr -d '\r' | awk '/DisplayVersion/ {print $3}'
}
# Presses Enter in the sign-in window of the running program (the remembered DEMO is filled in).
sign_in() {
    local w
    w=$(timeout 120 xdotool search --sync --onlyvisible --name '^Giriş$' | head -1) || fail "no sign-in window"
    sleep 2
    # Keys through XTEST to the active window: Wine ignores keys sent to a window directly.
    xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool key Return
}
wait_for() {  # wait_for SECONDS COMMAND...
    local limit=$1; shift
    for _ in $(seq $((limit * 2))); do "$@" && return 0; sleep 0.5; done
    return 1
}
# publish SETUP VERSION: signed as the setup of that version.
publish() { "$ADMIN" --db "$DB" publish-setup "$1" --key "$WORK/imza/kurulum-imza.key" --version "$2" >/dev/null; }

setup_tests() {
    log "setup: silent install"
    wine taskkill /F /IM durnak-b2b.exe >/dev/null 2>&1 || true
    # The sign-in remembers DEMO (the program moves the password into the Credential Manager).
    mkdir -p "$WIN_HOME/AppData/Roaming/durnakotomotiv"
    printf '[kullanici]\nisim=DEMO\nsifre=DEMO\nhatırla=1\n' > "$WIN_HOME/AppData/Roaming/durnakotomotiv/ayar.ini"
    wine "$WORK/DurnakOtoSetup-2.exe" /silent
    [[ -f $INSTALLED/durnak-b2b.exe && -f $INSTALLED/Kaldır.exe && -f $INSTALLED/platforms/qwindows.dll ]] ||
        fail "the program is not installed in $INSTALLED"
    cmp -s "$INSTALLED/durnak-b2b.exe" "$WORK/durnak-b2b-2.exe" || fail "the installed program is not version 2"
    [[ -f "$WIN_HOME/Desktop/Durnak Otomotiv B2B.lnk" ]] || fail "no desktop entry"
    [[ -f "$WIN_HOME/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Durnak Otomotiv B2B.lnk" ]] ||
        fail "no Start-menu entry"
    [[ $(installed_version) == 2 ]] || fail "the uninstall entry does not say version 2"
    wait_for 60 program_running || fail "the setup did not start the program"
    pgrep -af 'durnak-b2b\.exe' | grep -q 'Programs.Durnak Otomotiv' || fail "the program does not run from its installed place"

    log "setup: update from 2 to 3 through the update window"
    sql "UPDATE users SET expected_version = 3 WHERE username = 'DEMO'" >/dev/null
    publish "$WORK/DurnakOtoSetup-3.exe" 3
    sign_in
    wait_for 180 bash -c "cmp -s '$INSTALLED/durnak-b2b.exe' '$WORK/durnak-b2b-3.exe'" ||
        fail "the update did not install version 3"
    [[ $(installed_version) == 3 ]] || fail "the uninstall entry does not say version 3"
    wait_for 60 program_running || fail "the new version was not started"

    log "setup: a tampered setup is refused"
    wine taskkill /F /IM durnak-b2b.exe >/dev/null 2>&1 || true
    wait_for 30 bash -c '! pgrep -f "durnak-b2b\.exe" >/dev/null'
    sql "UPDATE users SET expected_version = 4 WHERE username = 'DEMO'" >/dev/null
    publish "$WORK/DurnakOtoSetup-2.exe" 4
    # One byte of the published setup changed after signing, its size kept.
    python3 - "$DB" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
(content,) = db.execute("SELECT content FROM published_files WHERE name = 'DurnakOtoSetup.exe'").fetchone()
content = bytearray(content); content[len(content) // 2] ^= 0xFF
db.execute("UPDATE published_files SET content = ? WHERE name = 'DurnakOtoSetup.exe'", (bytes(content),))
db.commit()
EOF
    wine "$INSTALLED/durnak-b2b.exe" &
    sign_in
    local box
    box=$(timeout 120 xdotool search --sync --onlyvisible --name '^Hata$' | head -1) || fail "no refusal shown"
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key Return
    wait_for 60 bash -c '! pgrep -f "durnak-b2b\.exe" >/dev/null' || fail "the program did not end after the refusal"
    cmp -s "$INSTALLED/durnak-b2b.exe" "$WORK/durnak-b2b-3.exe" || fail "a tampered setup changed the program"
    [[ ! -e $WIN_HOME/AppData/Local/DurnakOtoSetup.exe ]] || fail "the tampered setup was kept under its name"

    log "setup: the uninstaller"
    wine "$INSTALLED/Kaldır.exe" /S
    wait_for 60 bash -c "[[ ! -e '$INSTALLED/durnak-b2b.exe' ]]" || fail "the uninstaller left the program"
    [[ ! -e "$WIN_HOME/Desktop/Durnak Otomotiv B2B.lnk" ]] || fail "the uninstaller left the desktop entry"
    [[ -z $(installed_version) ]] || fail "the uninstaller left its entry"
    log "setup passed"
}

for s in "${STAGES[@]}"; do
    case $s in
        units) units ;;
        e2e) e2e ;;
        setup) setup_tests ;;
        *) fail "unknown stage $s (units, e2e, setup)" ;;
    esac
done
log "Windows tests passed"

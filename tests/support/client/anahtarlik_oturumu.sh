#!/usr/bin/env bash
# Runs a test program against a Secret Service of its own: a private session bus
# (dbus-run-session) and a gnome-keyring-daemon unlocked with a throw-away password, in a
# throw-away home, so the user's own keyring is never read or written.
#
#   bash tests/support/client/anahtarlik_oturumu.sh PROGRAM [ARGS...]
#
# Exits 77 (CTest: skipped) with the reason when the programs are not installed
# (scripts/install-deps.sh installs them).
set -euo pipefail

for program in dbus-run-session dbus-send gnome-keyring-daemon secret-tool; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "SKIPPED: $program is not installed; the keyring tests need dbus-daemon, dbus-bin, gnome-keyring and libsecret-tools"
    exit 77
  fi
done

if [ -z "${DURNAK_ANAHTARLIK_OTURUMU:-}" ]; then
  export DURNAK_ANAHTARLIK_OTURUMU=1
  exec dbus-run-session -- bash "$0" "$@"
fi

ev=$(mktemp -d)
export HOME="$ev" XDG_DATA_HOME="$ev/share" XDG_CONFIG_HOME="$ev/config" XDG_CACHE_HOME="$ev/cache"
export XDG_RUNTIME_DIR="$ev/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

printf 'atilacak-parola' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$ev/keyring.log" 2>&1 &
daemon=$!
trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; rm -rf "$ev"' EXIT

for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
       string:org.freedesktop.secrets 2>/dev/null | grep -q true; then
    break
  fi
  sleep 0.1
done

"$@"

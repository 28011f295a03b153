#!/usr/bin/env bash
# The durnak-server package as a dealer gets it: built by CPack from an existing build
# folder, unpacked into a throw-away root (dpkg -x), its systemd unit verified, then the
# installed server started with the installed settings (paths moved into the root) and
# asked through its web port and the installed admin tool.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/durnak-package-XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill -9 "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Only the server component: the test must not wait for the desktop client's packaging.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" \
   -D CPACK_COMPONENTS_ALL=server -D CPACK_OUTPUT_FILE_PREFIX="$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/durnak-server_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "no durnak-server package"; }
echo "package: $(basename "$deb")"

info=$(dpkg-deb --info "$deb")
grep -q '^ Package: durnak-server$' <<<"$info" || fail "package name"
grep -q '^ Depends:.*adduser' <<<"$info" || fail "Depends lacks adduser: $info"
grep -q '^ Depends:.*libsqlite3' <<<"$info" || fail "Depends lacks the libraries (shlibdeps): $info"
mkdir "$work/control"
dpkg-deb --control "$deb" "$work/control"
grep -qx /etc/durnak/durnak-server.ini "$work/control/conffiles" || fail "settings are not a conffile"
grep -q 'adduser --system' "$work/control/postinst" || fail "postinst does not create the system user"
sh -n "$work/control/postinst" && sh -n "$work/control/prerm" && sh -n "$work/control/postrm"

root="$work/root"
dpkg -x "$deb" "$root"
for f in usr/bin/durnak-server usr/bin/durnak-admin etc/durnak/durnak-server.ini \
         lib/systemd/system/durnak-server.service usr/share/doc/durnak-server/api.yaml; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
unit="$root/lib/systemd/system/durnak-server.service"
for want in 'User=durnak' 'Restart=on-failure' 'ProtectSystem=strict' 'NoNewPrivileges=true' \
            'PrivateTmp=true' 'ProtectHome=true' 'ReadWritePaths=/var/lib/durnak' \
            'ExecStart=/usr/bin/durnak-server --config /etc/durnak/durnak-server.ini'; do
  grep -qx "$want" "$unit" || fail "unit lacks $want"
done

# systemd-analyze checks the unit's syntax, its options and that ExecStart names an
# executable. The host's systemd units stand in for the root's (a dpkg -x root has none), so
# the unit is checked as a copy whose ExecStart points into the root.
if command -v systemd-analyze >/dev/null; then
  mkdir "$work/unit"
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/unit/durnak-server.service"
  if ! systemd-analyze verify --man=no "$work/unit/durnak-server.service" >"$work/verify.log" 2>&1 \
     || grep -q 'durnak-server.service' "$work/verify.log"; then
    cat "$work/verify.log"
    fail "systemd-analyze verify"
  fi
  echo "systemd-analyze verify: clean"
else
  echo "systemd-analyze is not installed; unit syntax not verified"
fi

# The installed settings, with its places moved into the root and free loopback ports.
conf="$root/etc/durnak/durnak-server.ini"
grep -qx 'database = /var/lib/durnak/durnak.db' "$conf" || fail "default database is not under /var/lib/durnak"
grep -qx 'backup_dir = /var/lib/durnak/yedek' "$conf" || fail "default backup folder"
mkdir -p "$root/var/lib/durnak/yedek"
grep -qx 'tls_cert = /etc/durnak/tls/sunucu.crt' "$conf" || fail "default certificate is not under /etc/durnak/tls"
# What postinst makes on a real install.
"$root/usr/bin/durnak-admin" tls-cert create --out "$root/etc/durnak/tls" --host localhost,127.0.0.1 >/dev/null \
  || fail "durnak-admin tls-cert create"
sed -i -e "s|/var/lib/durnak|$root/var/lib/durnak|g" -e "s|/etc/durnak/tls|$root/etc/durnak/tls|g" \
       -e 's|^address = .*|address = 127.0.0.1|' -e 's|^port = .*|port = 0|' -e 's|^web_port = .*|web_port = 0|' \
       "$conf"

# The server refuses a database that is not there; postinst makes it with init.
if "$root/usr/bin/durnak-server" --config "$conf" >"$work/stdout" 2>"$work/stderr"; then
  fail "the installed server started on a database that does not exist"
fi
grep -q "veritabanı bulunamadı: $root/var/lib/durnak/durnak.db" "$work/stderr" || { cat "$work/stderr"; fail "refusal text"; }
"$root/usr/bin/durnak-admin" --config "$conf" init >/dev/null || fail "durnak-admin init from the settings"
"$root/usr/bin/durnak-server" --config "$conf" >"$work/stdout" 2>"$work/stderr" &
server_pid=$!
for _ in $(seq 1 300); do
  grep -q '^web listening on ' "$work/stdout" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/stderr"; fail "the installed server ended at start"; }
  sleep 0.1
done
web=$(sed -n 's/^web listening on //p' "$work/stdout")
[ -n "$web" ] || { cat "$work/stderr"; fail "the installed server did not get ready"; }
[ -f "$root/var/lib/durnak/durnak.db" ] || fail "no database under the root's /var/lib/durnak"

health=$(curl -s --cacert "$root/etc/durnak/tls/sunucu.crt" -o "$work/health" -w '%{http_code}' \
         "https://127.0.0.1:$web/health")
[ "$health" = 200 ] || fail "GET /health answered $health: $(cat "$work/health")"
status=$("$root/usr/bin/durnak-admin" status --url "https://127.0.0.1:$web" --cacert "$root/etc/durnak/tls/sunucu.crt") \
  || fail "durnak-admin status: $status"
grep -q 'Veritabanı: cevap veriyor' <<<"$status" || fail "status: $status"
"$root/usr/bin/durnak-admin" --db "$root/var/lib/durnak/durnak.db" backup "$work/yedek.db" >/dev/null \
  || fail "durnak-admin backup"

kill -TERM "$server_pid"
code=0
wait "$server_pid" || code=$?
server_pid=
[ "$code" = 0 ] || { cat "$work/stderr"; fail "the server ended with $code on SIGTERM"; }
echo "installed server answered on web port $web and stopped cleanly"

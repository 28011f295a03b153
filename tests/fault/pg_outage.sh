#!/usr/bin/env bash
# PostgreSQL goes away under load and comes back: two durnak-servers on one PostgreSQL behind
# HAProxy, simulated clients (bench/load_driver) all along, the database stopped for 10 s and
# started again on the same port. Passes when every order confirmed to a client is stored
# exactly once and none without lines, no sign-in was answered like a wrong password or
# counted as a failure, calls work again within seconds, the servers stayed near idle while
# the database was away, and each server serves again on its own without a restart.
# Exits 77 (skipped) when PostgreSQL or HAProxy is not installed.
# Usage: tests/fault/pg_outage.sh BUILD-DIR [clients=20] [seconds=30]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD-DIR}" && pwd)
clients=${2:-20}
seconds=${3:-30}
items=300
pg="$here/../../scripts/pg.sh"
admin="$build/appserver/durnak-admin"
server="$build/appserver/durnak-server"
driver="$build/bench/load_driver"

ls /usr/lib/postgresql/*/bin/pg_ctl >/dev/null 2>&1 || { echo "PostgreSQL is not installed: skipped"; exit 77; }
command -v haproxy >/dev/null || { echo "HAProxy is not installed: skipped"; exit 77; }

work=$(mktemp -d /tmp/durnak-outage.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  local status=$?
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  "$pg" stop "$work/pg" || true
  if [ "$status" != 0 ]; then
    for f in "$work"/*.err; do [ -f "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

base=$("$pg" start "$work/pg")
psql -q "$base" -c "CREATE DATABASE outage"
db="${base%/postgres}/outage"
"$admin" --db "$db" init >/dev/null
"$admin" --db "$db" seed --items "$items" --no-pictures >/dev/null
"$admin" --db "$db" bind-workstation --user temsilci --computer-id TEST-DISK-0002 >/dev/null
for i in $(seq 0 $((clients - 1))); do
  c=$((2001 + i))
  "$admin" --db "$db" add-customer --carino "$c" --code "120.09.$c" --name "Müşteri $c" --disc 10,5,0,0 >/dev/null
done

# In this shell, not a subshell, so the clean-up knows every pid.
ports=()
for name in s1 s2; do
  port=$(free_port)
  "$server" --address 127.0.0.1 --port "$port" --web-port 0 --db "$db" --allow-plain --trusted-proxies 127.0.0.2 >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  ports+=("$port")
  for _ in $(seq 300); do grep -q '^listening on' "$work/$name.out" 2>/dev/null && break; sleep 0.1; done
  grep -q '^listening on' "$work/$name.out" || { echo "server $name did not start"; exit 1; }
done
server_pids="${pids[0]},${pids[1]}"

lb_port=$(free_port)
"$here/../../scripts/haproxy-config.sh" "$lb_port" "${ports[@]}" > "$work/haproxy.cfg"
haproxy -f "$work/haproxy.cfg" -db >"$work/haproxy.err" 2>&1 &
pids+=($!)
sleep 1

echo "== $clients clients through HAProxy, PostgreSQL stopped after 8 s for 10 s =="
"$driver" --port "$lb_port" --clients "$clients" --seconds "$seconds" --db "$db" --items "$items" \
  --pid "$server_pids" --outage-stop "'$pg' stop '$work/pg'" --outage-start "'$pg' start '$work/pg' >/dev/null" \
  --outage-after 8 --outage-for 10 | tee "$work/outage.txt"
status=${PIPESTATUS[0]}

# Each server on its own, without a restart.
for i in 0 1; do
  echo "== server s$((i + 1)) alone after the outage =="
  "$driver" --port "${ports[$i]}" --clients 4 --seconds 3 --db "$db" --items "$items" \
    --first-customer $((2001 + i * 4)) || status=1
done
grep -h "unreachable\|reachable again\|push: listening" "$work"/s*.err | head -10 || true
exit "$status"

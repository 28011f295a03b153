#!/usr/bin/env bash
# Load run: simulated desktop clients (bench/load_driver.cpp) against
#   1. nginx serving a small file, one connection per request (the baseline of the ratios),
#   2. one durnak-server on SQLite,
#   3. two durnak-servers on one PostgreSQL behind HAProxy (TCP mode),
#   4. the same with one of the two killed half-way through.
# Every run checks each simulated order in the database afterwards (none lost, none twice).
# Usage: bench/run_load.sh [build-dir] [clients=200] [seconds=60] [parts="nginx sqlite pg"]
#   DURNAK_SERVER=PATH runs another durnak-server binary (a before/after comparison).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
clients=${2:-200}
seconds=${3:-60}
parts=${4:-nginx sqlite pg}
items=2000
admin="$build/appserver/durnak-admin"
server="${DURNAK_SERVER:-$build/appserver/durnak-server}"
driver="$build/bench/load_driver"

work=$(mktemp -d /tmp/durnak-load.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "$here/../scripts/pg.sh" stop "$work/pg" || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
wants() { [[ " $parts " == *" $1 "* ]]; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

# The demo data, the representative's workstation and one customer per simulated client.
prepare_db() {
  local db=$1
  "$admin" --db "$db" init >/dev/null
  "$admin" --db "$db" seed --items "$items" --no-pictures >/dev/null
  "$admin" --db "$db" bind-workstation --user temsilci --computer-id TEST-DISK-0002 >/dev/null
  for i in $(seq 0 $((clients - 1))); do
    local c=$((2001 + i))
    "$admin" --db "$db" add-customer --carino "$c" --code "120.09.$c" --name "Yük Müşterisi $c" --disc 10,5,0,0 >/dev/null
  done
}

# Starts a server in this shell (not a subshell, so the clean-up knows its pid); sets
# started_pid and started_port.
start_server() {
  local db=$1 name=$2 port
  port=$(free_port)
  # Every simulated client comes from loopback (and through HAProxy): no per-address cap.
  printf 'max_connections_per_address = 1000000\n' > "$work/$name.ini"
  "$server" --address 127.0.0.1 --port "$port" --web-port 0 --db "$db" --allow-plain --config "$work/$name.ini" \
    >"$work/$name.out" 2>"$work/$name.err" &
  started_pid=$!
  started_port=$port
  pids+=("$started_pid")
  for _ in $(seq 300); do grep -q '^listening on' "$work/$name.out" 2>/dev/null && break; sleep 0.1; done
  grep -q '^listening on' "$work/$name.out" || { cat "$work/$name.err" >&2; exit 1; }
}

rate_of() { sed -n 's/.* \([0-9.]*\) calls\/s.*/\1/p' "$1"; }

if wants nginx; then
echo "== nginx, one connection per request (baseline) =="
mkdir -p "$work/www" "$work/nginx"
head -c 2048 /dev/urandom | base64 > "$work/www/small.txt"
chmod -R a+rX "$work/www"
nginx_port=$(free_port)
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server { listen 127.0.0.1:$nginx_port backlog=4096; root $work/www; }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
pids+=($!)
for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/small.txt" && break; sleep 0.1; done
"$driver" --http "$nginx_port" /small.txt --clients "$clients" --seconds "$seconds" | tee "$work/nginx.txt"
fi

if wants sqlite; then
echo "== one server, SQLite =="
prepare_db "$work/load.db"
start_server "$work/load.db" sqlite
spid=$started_pid sport=$started_port
"$driver" --port "$sport" --clients "$clients" --seconds "$seconds" --db "$work/load.db" --items "$items" \
  --pid "$spid" | tee "$work/sqlite.txt"
kill "$spid"; wait "$spid" 2>/dev/null || true
fi

if wants pg; then
echo "== two servers, PostgreSQL, HAProxy =="
base=$("$here/../scripts/pg.sh" start "$work/pg")
psql -q "$base" -c "CREATE DATABASE load"
pgdb="${base%/postgres}/load"
prepare_db "$pgdb"
start_server "$pgdb" pg1
p1=$started_pid port1=$started_port
start_server "$pgdb" pg2
p2=$started_pid port2=$started_port
lb_port=$(free_port)
"$here/../scripts/haproxy-config.sh" "$lb_port" "$port1" "$port2" > "$work/haproxy.cfg"
haproxy -f "$work/haproxy.cfg" -db >"$work/haproxy.log" 2>&1 &
pids+=($!)
sleep 1
"$driver" --port "$lb_port" --clients "$clients" --seconds "$seconds" --db "$pgdb" --items "$items" \
  --pid "$p1,$p2" | tee "$work/pg.txt"

echo "== two servers, PostgreSQL, one killed after $((seconds / 2)) s =="
"$driver" --port "$lb_port" --clients "$clients" --seconds "$seconds" --db "$pgdb" --items "$items" \
  --pid "$p1,$p2" --kill "$p1" --kill-after "$((seconds / 2))" | tee "$work/kill.txt"
fi

rate() { [ -f "$work/$1.txt" ] && rate_of "$work/$1.txt" || echo 0; }
python3 - "$(rate nginx)" "$(rate sqlite)" "$(rate pg)" "$(rate kill)" <<'PY'
import sys
nginx, sqlite, pg, kill = map(float, sys.argv[1:])
ratio = lambda x: f"{x / nginx:5.2f} x nginx" if nginx else ""
print()
if nginx: print(f"nginx (baseline)            {nginx:8.0f} req/s   1.00")
if sqlite: print(f"durnak-server, SQLite       {sqlite:8.0f} calls/s {ratio(sqlite)}")
if pg: print(f"2 x durnak-server, PG       {pg:8.0f} calls/s {ratio(pg)}")
if kill: print(f"  one killed half-way       {kill:8.0f} calls/s {ratio(kill)}")
PY

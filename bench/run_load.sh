#!/usr/bin/env bash
# Load run: simulated desktop clients (bench/load_driver.cpp) against
#   1. nginx serving a small file, one connection per request (the baseline of the ratios),
#   2. one durnak-server on SQLite,
#   3. two durnak-servers on one PostgreSQL behind HAProxy (TCP mode),
#   4. the same with one of the two killed half-way through,
# and, when asked for by name:
#   pg1     one durnak-server on PostgreSQL behind the same HAProxy (what the two are compared with),
#   writes  N clients writing for N different customers (load_driver --writes) against one server
#           on PostgreSQL, N = 1, 2, 4, ... up to the clients given: throughput rises with N while
#           writes of different customers do not wait for each other.
# The server CPU time per call is read from /proc, as is nginx's per request.
# When PostgreSQL runs, pgbench -N on the same cluster (same clients and seconds) is measured too,
# and the PostgreSQL runs are given as a ratio of its transactions/s.
# Every run checks each simulated order in the database afterwards (none lost, none twice).
# Usage: bench/run_load.sh [build-dir] [clients=200] [seconds=60] [parts="nginx sqlite pg"]
#   e.g. bench/run_load.sh build 50 20 "nginx sqlite pg1 pg"; bench/run_load.sh build 16 10 writes
#   DURNAK_SERVER=PATH runs another durnak-server binary (a before/after comparison), DURNAK_LOAD_DRIVER=PATH
#   another load driver.
#   DURNAK_LINKS=per-call makes the simulated clients open a connection (and send a hello) for every
#   call, as older clients did; by default each keeps its connection, as the desktop client does.
#   DURNAK_PERF=FILE records a CPU profile (perf record -g) of the SQLite server over its run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
clients=${2:-200}
seconds=${3:-60}
parts=${4:-nginx sqlite pg}
items=2000
admin="$build/appserver/durnak-admin"
server="${DURNAK_SERVER:-$build/appserver/durnak-server}"
driver="${DURNAK_LOAD_DRIVER:-$build/bench/load_driver}"
# Extra arguments of every durnak-server run of the driver.
links=()
case "${DURNAK_LINKS:-kept}" in
  kept) ;;
  per-call) links=(--connection-per-call) ;;
  *) echo "DURNAK_LINKS must be kept or per-call" >&2; exit 2 ;;
esac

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
  printf 'max_connections_per_address = 1000000\n%s' "${3:-}" > "$work/$name.ini"
  "$server" --address 127.0.0.1 --port "$port" --web-port 0 --db "$db" --allow-plain --trusted-proxies 127.0.0.2 --config "$work/$name.ini" \
    >"$work/$name.out" 2>"$work/$name.err" &
  started_pid=$!
  started_port=$port
  pids+=("$started_pid")
  for _ in $(seq 300); do grep -q '^listening on' "$work/$name.out" 2>/dev/null && break; sleep 0.1; done
  grep -q '^listening on' "$work/$name.out" || { cat "$work/$name.err" >&2; exit 1; }
}

rate_of() { sed -n 's/.* \([0-9.]*\) calls\/s.*/\1/p' "$1"; }
p99_of() { sed -n 's/.* calls\/s,.* p99 \([0-9.]*\) ms.*/\1/p' "$1"; }
cpu_of() { sed -n 's/^CPU of the measured.* \([0-9.]*\) us per call$/\1/p' "$1"; }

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
nginx_master=$!
pids+=("$nginx_master")
for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/small.txt" && break; sleep 0.1; done
# The worker does the serving; its CPU time per request is the baseline of the servers' CPU per call.
nginx_worker=$(pgrep -P "$nginx_master" | head -1)
"$driver" --http "$nginx_port" /small.txt --clients "$clients" --seconds "$seconds" --pid "$nginx_worker" \
  | tee "$work/nginx.txt"
kill "$nginx_master"; wait "$nginx_master" 2>/dev/null || true
fi

if wants sqlite; then
echo "== one server, SQLite =="
prepare_db "$work/load.db"
start_server "$work/load.db" sqlite
spid=$started_pid sport=$started_port
if [ -n "${DURNAK_PERF:-}" ]; then
  # The measured window only: the profile starts once every client has signed in.
  (
    for _ in $(seq 1200); do grep -q 'signed in' "$work/sqlite.txt" 2>/dev/null && break; sleep 0.1; done
    exec perf record -q -F 999 --call-graph dwarf,32768 -p "$spid" -o "$DURNAK_PERF" -- sleep "$seconds"
  ) 2>/dev/null &
  pids+=($!)
fi
"$driver" ${links[@]+"${links[@]}"} --port "$sport" --clients "$clients" --seconds "$seconds" --db "$work/load.db" --items "$items" \
  --pid "$spid" | tee "$work/sqlite.txt"
kill "$spid"; wait "$spid" 2>/dev/null || true
fi

# A database of its own on the throw-away PostgreSQL for each run; sets pgdb.
pg_database() {
  [ -n "${pgbase:-}" ] || pgbase=$("$here/../scripts/pg.sh" start "$work/pg")
  psql -q "$pgbase" -c "CREATE DATABASE $1"
  pgdb="${pgbase%/postgres}/$1"
  prepare_db "$pgdb"
}

# HAProxy in front of the given server ports; sets lb_port.
balance() {
  lb_port=$(free_port)
  "$here/../scripts/haproxy-config.sh" "$lb_port" "$@" > "$work/haproxy-$lb_port.cfg"
  haproxy -f "$work/haproxy-$lb_port.cfg" -db >"$work/haproxy-$lb_port.log" 2>&1 &
  pids+=($!)
  sleep 1
}

if wants pg1; then
echo "== one server, PostgreSQL, HAProxy =="
pg_database load1
start_server "$pgdb" pg0
p0=$started_pid
balance "$started_port"
"$driver" ${links[@]+"${links[@]}"} --port "$lb_port" --clients "$clients" --seconds "$seconds" --db "$pgdb" --items "$items" \
  --pid "$p0" | tee "$work/pg1.txt"
kill "$p0"; wait "$p0" 2>/dev/null || true
fi

if wants pg; then
echo "== two servers, PostgreSQL, HAProxy =="
pg_database load
start_server "$pgdb" pg1
p1=$started_pid port1=$started_port
start_server "$pgdb" pg2
p2=$started_pid port2=$started_port
balance "$port1" "$port2"
"$driver" ${links[@]+"${links[@]}"} --port "$lb_port" --clients "$clients" --seconds "$seconds" --db "$pgdb" --items "$items" \
  --pid "$p1,$p2" | tee "$work/pg.txt"

echo "== two servers, PostgreSQL, one killed after $((seconds / 2)) s =="
"$driver" ${links[@]+"${links[@]}"} --port "$lb_port" --clients "$clients" --seconds "$seconds" --db "$pgdb" --items "$items" \
  --pid "$p1,$p2" --kill "$p1" --kill-after "$((seconds / 2))" | tee "$work/kill.txt"
fi

if wants writes; then
pg_database writes
# Enough workers that every client's call runs at once: what waits, waits in the database.
start_server "$pgdb" writer "workers = $((clients > 2 ? clients : 2))"$'\n'
wpid=$started_pid wport=$started_port
counts=()
for ((n = 1; n < clients; n *= 2)); do counts+=("$n"); done
counts+=("$clients")
for n in "${counts[@]}"; do
  echo "== $n clients writing for $n customers, PostgreSQL =="
  "$driver" ${links[@]+"${links[@]}"} --writes --port "$wport" --clients "$n" --seconds "$seconds" --db "$pgdb" --items "$items" \
    --pid "$wpid" | tee "$work/writes-$n.txt"
done
echo
printf '%8s %10s %8s %10s %12s\n' clients 'calls/s' 'x N=1' 'p99 ms' 'server CPU'
for n in "${counts[@]}"; do
  f="$work/writes-$n.txt"
  python3 -c "import sys; n,r,f,p,c=sys.argv[1:]; print(f'{n:>8} {float(r):10.0f} {float(r)/float(f):8.2f} {p:>10} {c:>8} cores')" \
    "$n" "$(rate_of "$f")" "$(rate_of "$work/writes-1.txt")" "$(p99_of "$f")" \
    "$(sed -n 's/^CPU of the measured.*(\([0-9.]*\) cores).*/\1/p' "$f")"
done
fi

# PostgreSQL's own floor on the same cluster, same clients, same length: pgbench's simple-update
# transaction (three updates, an insert and a select, each commit flushed), with no server in
# between. What the servers' calls/s on PostgreSQL are compared with.
if [ -n "${pgbase:-}" ]; then
  echo "== pgbench -N, same PostgreSQL cluster =="
  psql -q "$pgbase" -c "CREATE DATABASE pgbench"
  pgbench -q -i -s "$(( clients > 10 ? clients / 10 : 1 ))" "${pgbase%/postgres}/pgbench" >/dev/null 2>&1
  pgbench -N -c "$clients" -j 2 -T "$seconds" "${pgbase%/postgres}/pgbench" 2>&1 | tee "$work/pgbench-full.txt" \
    | grep -E '^(tps|latency average)'
  # In the form the figures below read: a rate, no p99, no CPU per call.
  sed -n 's/^tps = \([0-9.]*\) .*/x \1 calls\/s/p' "$work/pgbench-full.txt" | head -1 > "$work/pgbench.txt"
fi

# Three numbers per run (rate, p99, CPU per call), 0 where a run did not take place.
figures() {
  local f="$work/$1.txt" r='' p='' c=''
  if [ -f "$f" ]; then r=$(rate_of "$f"); p=$(p99_of "$f"); c=$(cpu_of "$f"); fi
  echo "${r:-0} ${p:-0} ${c:-0}"
}
python3 - $(figures nginx) $(figures sqlite) $(figures pg1) $(figures pg) $(figures kill) $(figures pgbench) <<'PY'
import sys
v = [float(x or 0) for x in sys.argv[1:]]
pgbench_rate = v[15]
runs = [("nginx (baseline)", "req/s"), ("durnak-server, SQLite", "calls/s"), ("1 x durnak-server, PG", "calls/s"),
        ("2 x durnak-server, PG", "calls/s"), ("  one killed half-way", "calls/s")]
nginx_rate, nginx_p99, nginx_cpu = v[0:3]
print()
print(f"{'':28s} {'rate':>8s} {'x nginx':>8s} {'p99 ms':>8s} {'x nginx':>8s} {'CPU us':>8s} {'x nginx':>8s} {'x pgbench':>9s}")
ratio = lambda x, base: f"{x / base:8.2f}" if base else f"{'':8s}"
for i, (name, unit) in enumerate(runs):
    rate, p99, cpu = v[3 * i:3 * i + 3]
    if rate:
        # Against pgbench -N only where the run was on PostgreSQL.
        pg = f"{rate / pgbench_rate:9.2f}" if pgbench_rate and i >= 2 else ""
        print(f"{name:28s} {rate:8.0f} {ratio(rate, nginx_rate)} {p99:8.2f} {ratio(p99, nginx_p99)} {cpu:8.1f} {ratio(cpu, nginx_cpu)} {pg}")
if pgbench_rate:
    print(f"{'pgbench -N, same cluster':28s} {pgbench_rate:8.0f} {ratio(pgbench_rate, nginx_rate)}")
PY

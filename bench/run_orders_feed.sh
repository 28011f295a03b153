#!/usr/bin/env bash
# The orders feed of the HTTP API: 10 000 orders paged through 100 at a time, as an ERP
# polls it. Checks for gaps and repeats and prints the time of the last pages as a ratio to
# the first ones, measured in the same run (flat is 1.0).
# Usage: bench/run_orders_feed.sh [build-dir]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
db="$work/feed.db"
"$build/appserver/durnak-admin" --db "$db" init >/dev/null 2>&1
"$build/appserver/durnak-admin" --db "$db" seed --items 200 --no-pictures >/dev/null 2>&1
key=$("$build/appserver/durnak-admin" --db "$db" api-key create --name bench --scope orders:read 2>/dev/null | tail -1)
sqlite3 "$db" "
  INSERT INTO orders (carino, created_at, status, customer_note)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
    SELECT (SELECT MIN(carino) FROM customers), '2026-12-01 10:00:00', 0, 'bench' FROM n;
  INSERT INTO order_lines (order_id, stokno, qty, balance_qty, unit_price, vat, net_unit_price, gross, discount,
                           net, vat_amount)
    SELECT o.id, s.stokno, 2, 2, 10, 20, 9, 20, 2, 18, 3.6 FROM orders o
    CROSS JOIN (SELECT stokno FROM stock ORDER BY stokno LIMIT 3) s
    WHERE o.id NOT IN (SELECT order_id FROM order_lines);"
"$build/appserver/durnak-server" --db "$db" --address 127.0.0.1 --port 0 --web-port 0 --allow-plain >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do grep -q "web listening on" "$work/server.log" && break; sleep 0.1; done
port=$(grep -o "web listening on [^ ]*" "$work/server.log" | grep -o "[0-9]*$")
python3 - "$port" "$key" <<'PY'
import json, statistics, sys, time, urllib.request
port, key = sys.argv[1], sys.argv[2]
cursor, times, ids = "0", [], []
while True:
    request = urllib.request.Request(f"http://127.0.0.1:{port}/api/v1/orders?after={cursor}&limit=100",
                                     headers={"Authorization": "Bearer " + key})
    started = time.perf_counter()
    page = json.load(urllib.request.urlopen(request))
    times.append(time.perf_counter() - started)
    ids += [order["id"] for order in page["orders"]]
    cursor = page["cursor"]
    if not page["hasMore"]:
        break
if ids != sorted(set(ids)):
    sys.exit("the feed skipped or repeated an order")
first, last = statistics.median(times[:10]), statistics.median(times[-10:])
print(f"{len(ids)} orders in {len(times)} pages, none skipped or repeated")
print(f"median page: first 10 {first * 1000:.1f} ms (baseline), last 10 {last * 1000:.1f} ms = {last / first:.2f}x")
PY

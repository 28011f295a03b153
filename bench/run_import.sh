#!/usr/bin/env bash
# The ERP's catalogue in: N stock items as NDJSON through POST /api/v1/stock, and the same
# file through `durnak-admin import stock`, against the
# sqlite3 command-line `.import` of the same rows (CSV) into a table with the stock table's
# columns and indexes, in the same run; the ratio is the figure. The server's memory is
# sampled while it reads the stream: its peak over the first tenth of the import against
# its peak over the whole import (flat is 1.0).
# Usage: bench/run_import.sh [build-dir] [items]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
items=${2:-1000000}
work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  [ -n "${KEEP:-}" ] && echo "$work" || rm -rf "$work"
}
trap cleanup EXIT

# The same rows twice: NDJSON for the API, CSV for sqlite3.
python3 - "$items" "$work/items.ndjson" "$work/items.csv" <<'PY'
import json, sys
n, ndjson, csv = int(sys.argv[1]), sys.argv[2], sys.argv[3]
brands = ["Bosch", "Valeo", "Mahle", "Sachs", "Febi", "Lemförder"]
groups = ["FREN", "FİLTRE", "SÜSPANSİYON", "MOTOR", "ELEKTRİK"]
with open(ndjson, "w") as j, open(csv, "w") as c:
    for i in range(1, n + 1):
        row = {"code": f"ERP{i:08d}", "name": f"Parça {i} {groups[i % 5].title()} Takımı", "brand": brands[i % 6],
               "mainGroup": groups[i % 5], "oem1": f"{i % 97:02d} {i:07d}", "barcode": f"869{i:010d}",
               "listPrice": f"{(i % 5000) + 0.5:.2f}".replace(".", ","), "vat": 20, "durum": i % 6}
        j.write(json.dumps(row, ensure_ascii=False) + "\n")
        c.write(f'{row["code"]},"{row["name"]}",{row["brand"]},{row["mainGroup"]},{row["oem1"]},{row["barcode"]},'
                f'{(i % 5000) + 0.5:.2f},20,{i % 6}\n')
PY

# Baselines: sqlite3 .import into a table shaped like stock, with its indexes (plain), and
# the same with the search entries the server keeps per item (codes, an FTS5 trigram row)
# written by a trigger (search).
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, clock ticks
ticks=$(getconf CLK_TCK)
now() { date +%s.%N; }
minus() { awk -v a="$1" -v b="$2" -v d="${3:-1}" 'BEGIN { printf "%.3f", (a - b) / d }'; }
# Wall and CPU seconds of a command (its children included).
timed() {
  python3 -c 'import resource, subprocess, sys, time
t = time.time(); subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
r = resource.getrusage(resource.RUSAGE_CHILDREN); print(f"{time.time() - t:.3f} {r.ru_utime + r.ru_stime:.3f}")' "$@"
}
baseline() {  # name with_search
  local base="$work/$1.db" search=""
  if [ "$2" = 1 ]; then
    search="CREATE VIRTUAL TABLE stock_search USING fts5(codes, words, tokenize = 'trigram');
      CREATE TABLE stock_codes (key TEXT NOT NULL, stokno INTEGER NOT NULL, PRIMARY KEY (key, stokno)) WITHOUT ROWID;
      CREATE INDEX stock_codes_stock ON stock_codes(stokno);"
  fi
  sqlite3 "$base" "PRAGMA journal_mode=WAL;
    CREATE TABLE stock (stokno INTEGER PRIMARY KEY, code TEXT NOT NULL, name TEXT NOT NULL, make TEXT NOT NULL DEFAULT '',
      main_group TEXT NOT NULL DEFAULT '', oem1 TEXT NOT NULL DEFAULT '', barcode TEXT NOT NULL DEFAULT '',
      list_price REAL NOT NULL DEFAULT 0, vat REAL NOT NULL DEFAULT 20, durum INTEGER NOT NULL DEFAULT 1,
      is_new INTEGER NOT NULL DEFAULT 0, is_campaign INTEGER NOT NULL DEFAULT 0);
    CREATE INDEX stock_code ON stock(code);
    CREATE INDEX stock_barcode ON stock(barcode);
    CREATE INDEX stock_new ON stock(is_new) WHERE is_new <> 0;
    CREATE INDEX stock_campaign ON stock(is_campaign) WHERE is_campaign <> 0;
    $search
    CREATE VIEW stock_in AS SELECT code, name, make, main_group, oem1, barcode, list_price, vat, durum FROM stock;
    CREATE TRIGGER stock_in_row INSTEAD OF INSERT ON stock_in BEGIN
      INSERT INTO stock (code, name, make, main_group, oem1, barcode, list_price, vat, durum)
      VALUES (NEW.code, NEW.name, NEW.make, NEW.main_group, NEW.oem1, NEW.barcode, NEW.list_price, NEW.vat, NEW.durum);
      $( [ "$2" = 1 ] && echo "INSERT INTO stock_search (rowid, codes, words) VALUES (last_insert_rowid(),
        upper(NEW.code || ' ' || replace(NEW.oem1, ' ', '') || ' ' || NEW.barcode),
        ' ' || upper(NEW.name) || ' ' || upper(NEW.make) || ' ' || upper(NEW.main_group) || ' ');
      INSERT INTO stock_codes VALUES (upper(NEW.code), last_insert_rowid());
      INSERT INTO stock_codes VALUES (replace(NEW.oem1, ' ', ''), last_insert_rowid()) ON CONFLICT DO NOTHING;
      INSERT INTO stock_codes VALUES (NEW.barcode, last_insert_rowid()) ON CONFLICT DO NOTHING;" )
    END;" >/dev/null
  echo "$(timed sqlite3 "$base" ".import --csv $work/items.csv stock_in") $(sqlite3 "$base" "SELECT COUNT(*) FROM stock")"
}
read -r plain_s plain_cpu plain_rows < <(baseline plain 0)
read -r search_s search_cpu search_rows < <(baseline search 1)

# The API: a fresh server database, one key, one streamed request.
db="$work/server.db"
"$build/appserver/durnak-admin" --db "$db" init >/dev/null 2>&1
key=$("$build/appserver/durnak-admin" --db "$db" api-key create --name bench --scope catalogue:write 2>/dev/null | tail -1)
"$build/appserver/durnak-server" --db "$db" --address 127.0.0.1 --port 0 --web-port 0 --allow-plain >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do grep -q "web listening on" "$work/server.log" && break; sleep 0.1; done
port=$(grep -o "web listening on [^ ]*" "$work/server.log" | grep -o "[0-9]*$")
rss() { awk '/VmRSS/ {print $2}' "/proc/$server_pid/status"; }
rss_before=$(rss)
cpu_before=$(cpu_of "$server_pid")
(while kill -0 "$server_pid" 2>/dev/null; do echo "$(now) $(rss)"; sleep 0.2; done) >"$work/rss.log" 2>/dev/null &
sampler=$!
started=$(now)
curl -sS --fail-with-body -H "Authorization: Bearer $key" -H "Content-Type: application/x-ndjson" -H "Expect:" \
  --data-binary "@$work/items.ndjson" "http://127.0.0.1:$port/api/v1/stock" >"$work/answer.json"
ended=$(now)
api_seconds=$(minus "$ended" "$started")
api_cpu=$(minus "$(cpu_of "$server_pid")" "$cpu_before" "$ticks")
kill "$sampler" 2>/dev/null || true
wait "$sampler" 2>/dev/null || true

# The same file through the admin tool, on a fresh database of its own.
"$build/appserver/durnak-admin" --db "$work/admin.db" init >/dev/null 2>&1
read -r admin_s admin_cpu < <(timed sh -c "'$build/appserver/durnak-admin' --db '$work/admin.db' import stock \
  '$work/items.ndjson' 2>/dev/null")
admin_rows=$(sqlite3 "$work/admin.db" "SELECT COUNT(*) FROM stock")

python3 - "$work/answer.json" "$work/rss.log" "$started" "$ended" "$items" "$rss_before" "$api_seconds" "$api_cpu" \
  "$plain_s" "$plain_cpu" "$plain_rows" "$search_s" "$search_cpu" "$search_rows" "$admin_s" "$admin_cpu" \
  "$admin_rows" <<'PY'
import json, sys
answer = json.load(open(sys.argv[1]))
start, end, items, rss_before = float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
api_s, api_cpu = float(sys.argv[7]), float(sys.argv[8])
plain_s, plain_cpu, plain_rows = float(sys.argv[9]), float(sys.argv[10]), int(sys.argv[11])
search_s, search_cpu, search_rows = float(sys.argv[12]), float(sys.argv[13]), int(sys.argv[14])
admin_s, admin_cpu, admin_rows = float(sys.argv[15]), float(sys.argv[16]), int(sys.argv[17])
if answer["stored"] != items or answer["refused"] or plain_rows != items or search_rows != items or admin_rows != items:
    sys.exit(f"rows missing: api {answer['stored']} stored, {answer['refused']} refused; sqlite3 {plain_rows}, "
             f"{search_rows}; durnak-admin import {admin_rows}")
samples = [(float(t), int(k)) for t, k in (l.split() for l in open(sys.argv[2]) if len(l.split()) == 2)]
during = [k for t, k in samples if start <= t <= end] or [rss_before]
early = [k for t, k in samples if start <= t <= start + (end - start) / 10] or during[:1]
print(f"{items} stock items; wall time (CPU time of the importing process)")
print(f"sqlite3 .import, stock table + indexes (baseline):  {plain_s:7.2f} s ({plain_cpu:.2f} s CPU)")
print(f"sqlite3 .import, + search entries by trigger:       {search_s:7.2f} s ({search_cpu:.2f} s CPU)")
print(f"API NDJSON import (server):                         {api_s:7.2f} s ({api_cpu:.2f} s CPU), "
      f"{items / api_s:,.0f} items/s")
print(f"ratio to the baseline: {api_s / plain_s:.2f}x wall, {api_cpu / plain_cpu:.2f}x CPU; "
      f"to the baseline with search entries: {api_s / search_s:.2f}x wall, {api_cpu / search_cpu:.2f}x CPU")
print(f"durnak-admin import stock (the file):              {admin_s:7.2f} s ({admin_cpu:.2f} s CPU), "
      f"{items / admin_s:,.0f} items/s; ratio to the baseline: {admin_s / plain_s:.2f}x wall, "
      f"{admin_cpu / plain_cpu:.2f}x CPU")
print(f"server RSS: {rss_before / 1024:.0f} MiB before, peak {max(early) / 1024:.0f} MiB in the first tenth, "
      f"peak {max(during) / 1024:.0f} MiB over the import = {max(during) / max(early):.2f}x")
PY

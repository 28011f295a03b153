#!/usr/bin/env bash
# The client's own address behind HAProxy (scripts/haproxy-config.sh): the real durnak-server
# trusts the proxy's address only. Through the proxy, /ip answers each client's own address
# and the /metrics allow-list lets one client in and not another; a client that sends the
# proxy's header itself, naming an allowed address, is refused on the web and the call port.
# Exits 77 (skipped) when HAProxy is not installed.
# Usage: appserver/tests/proxy_address_test.sh BUILD-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD-DIR}" && pwd)
command -v haproxy >/dev/null || { echo "HAProxy is not installed: skipped"; exit 77; }

work=$(mktemp -d /tmp/durnak-proxy.XXXXXX)
pids=()
cleanup() {
  local status=$?
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  [ "$status" = 0 ] || { tail -20 "$work"/*.err 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

"$build/appserver/durnak-admin" --db "$work/db" init >/dev/null
"$build/appserver/durnak-server" --address 127.0.0.1 --port 0 --web-port 0 --db "$work/db" --allow-plain \
  --trusted-proxies 127.0.0.2 --config <(echo "metrics_allow = 127.0.0.3") >"$work/server.out" 2>"$work/server.err" &
pids+=($!)
for _ in $(seq 300); do grep -q '^web listening on' "$work/server.out" "$work/server.err" 2>/dev/null && break; sleep 0.1; done
call_port=$(grep -ho '^listening on .*' "$work/server.out" "$work/server.err" | grep -o '[0-9]*$' | head -1)
web_port=$(grep -ho '^web listening on .*' "$work/server.out" "$work/server.err" | grep -o '[0-9]*$' | head -1)
[ -n "$call_port" ] && [ -n "$web_port" ] || { echo "the server did not start"; exit 1; }

lb_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$here/../../scripts/haproxy-config.sh" "$lb_port" "$web_port" >"$work/haproxy.cfg"
haproxy -f "$work/haproxy.cfg" -db >"$work/haproxy.err" 2>&1 &
pids+=($!)

python3 - "$lb_port" "$web_port" "$call_port" <<'PY'
import socket, struct, sys, time
lb, web, call = (int(a) for a in sys.argv[1:4])

def exchange(source, port, data, prefix=b""):
    s = socket.socket()
    s.settimeout(10)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    s.sendall(prefix + data)
    answer = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk: break
            answer += chunk
    except (ConnectionResetError, socket.timeout):
        pass
    s.close()
    return answer

def get(source, port, path, prefix=b""):
    return exchange(source, port, f"GET {path} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode(), prefix)

def status(answer):
    return answer.split(b"\r\n", 1)[0].decode(errors="replace")

def proxy_header(client):
    # version 2, PROXY, TCP over IPv4: source, destination, ports
    return (b"\r\n\r\n\x00\r\nQUIT\n" + bytes([0x21, 0x11]) + struct.pack("!H", 12)
            + socket.inet_aton(client) + socket.inet_aton("127.0.0.1") + struct.pack("!HH", 40000, 9090))

for _ in range(100):
    if b" 200 " in get("127.0.0.3", lb, "/ip"): break
    time.sleep(0.1)

failures = []
def expect(what, ok, detail):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(f"{what}: {detail!r}")
        print("     ", repr(detail))

for client in ("127.0.0.3", "127.0.0.4"):
    answer = get(client, lb, "/ip")
    expect(f"/ip through the proxy from {client}", answer.endswith(client.encode()), answer[-200:])
answer = get("127.0.0.3", lb, "/metrics")
expect("/metrics through the proxy for the allowed client", " 200 " in status(answer) + " ", status(answer))
answer = get("127.0.0.4", lb, "/metrics")
expect("/metrics through the proxy for another client", " 403 " in status(answer) + " ", status(answer))

# Forged headers from an address that is not the proxy's.
answer = get("127.0.0.1", web, "/metrics", proxy_header("127.0.0.3"))
expect("forged header on the web port", b" 200 " not in answer, answer[:200])
answer = get("127.0.0.1", web, "/ip", proxy_header("127.0.0.3"))
expect("forged header names no address", b"127.0.0.3" not in answer, answer[:200])
hello = b'{"op":"hello","computerId":"X","user":"x","password":"y"}'
answer = exchange("127.0.0.1", call, struct.pack("!I", len(hello)) + hello, proxy_header("127.0.0.3"))
expect("forged header on the call port", b"127.0.0.3" not in answer and b"hello" not in answer.lower(), answer[:200])
# The proxy's own address without a header is not served either.
answer = get("127.0.0.2", web, "/ip")
expect("the proxy's address without a header", b" 200 " not in answer, answer[:200])
sys.exit(1 if failures else 0)
PY

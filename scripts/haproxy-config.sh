#!/usr/bin/env bash
# Prints the HAProxy configuration of the load and fault runs: TCP mode on 127.0.0.1:LB-PORT,
# round robin over durnak-servers on loopback, health check every 0.5 s, redispatch. Each
# connection starts with a PROXY protocol v2 header naming the client, and HAProxy connects
# from 127.0.0.2: start the servers with --trusted-proxies 127.0.0.2, so that they see every
# client's own address and a client on 127.0.0.1 may still reach a server directly.
# Usage: scripts/haproxy-config.sh LB-PORT SERVER-PORT...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 LB-PORT SERVER-PORT..." >&2; exit 2; }
lb=$1
shift
cat <<CONF
global
  maxconn 8192
defaults
  mode tcp
  timeout connect 2s
  timeout client 60s
  timeout server 60s
  retries 3
  option redispatch
frontend durnak
  bind 127.0.0.1:$lb
  default_backend servers
backend servers
  balance roundrobin
  source 127.0.0.2
CONF
n=0
for port in "$@"; do
  n=$((n + 1))
  echo "  server s$n 127.0.0.1:$port send-proxy-v2 check inter 500 fall 2 rise 2"
done

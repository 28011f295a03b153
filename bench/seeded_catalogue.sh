# Sourced by the run scripts of the benchmarks that sign in: makes the seeded catalogue once,
# then brings it to this server's schema and binds the workstation the benchmark signs in from.
# Usage: seeded_catalogue BUILD-DIR DATABASE ITEMS USER COMPUTER-ID
seeded_catalogue() {
  local build=$1 db=$2 items=$3 user=$4 computer_id=$5
  if [ ! -s "$db" ]; then
    mkdir -p "$(dirname "$db")"
    "$build/appserver/durnak-admin" --db "$db" init
    "$build/appserver/durnak-admin" --db "$db" seed --items "$items" --no-pictures
  fi
  # Migrations of a newer server first, then the workstation.
  "$build/appserver/durnak-admin" --db "$db" init >/dev/null
  "$build/appserver/durnak-admin" --db "$db" bind-workstation --user "$user" --computer-id "$computer_id" >/dev/null
}

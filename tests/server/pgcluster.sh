#!/usr/bin/env bash
# A PostgreSQL 15 cluster of the tests' own: "start DIR" makes it in DIR (a
# fresh folder each time) and leaves it running on a socket in DIR, with the
# class role made and the connection string in DIR/conninfo; "stop DIR" stops
# it and removes DIR. As root the server runs as an unprivileged account,
# since PostgreSQL refuses to run as root.
set -euo pipefail

action="$1"
dir="$2"
bin="$(pg_config --bindir 2>/dev/null || true)"
[ -x "$bin/initdb" ] || bin=/usr/lib/postgresql/15/bin

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

case "$action" in
start)
  "$0" stop "$dir" >/dev/null 2>&1 || true
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown nobody "$dir"
  as_owner "$bin/initdb" -D "$dir/data" -U larendo_owner -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  # A socket in the folder, and 127.0.0.1 on a port drawn until a free one is
  # found, for the Windows build's tests under Wine. Durability means nothing here.
  for try in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 40000))
    if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories='$dir' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
      start >/dev/null; then
      break
    fi
    [ "$try" -eq 8 ] && { cat "$dir/server.log" >&2; exit 1; }
  done
  echo "$port" >"$dir/port"
  # The class role once for the cluster, so that databases initialised side by side do not race to make it.
  "$bin/psql" -h "$dir" -p "$port" -U larendo_owner -d postgres -qAt -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE larendo_class LOGIN PASSWORD 'class'" >/dev/null
  echo "host=$dir port=$port user=larendo_owner" >"$dir/conninfo"
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac

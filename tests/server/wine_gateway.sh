#!/usr/bin/env bash
# The class server for the Windows build's tests under Wine: a cluster of its
# own (pgcluster.sh), one database set up from the bundled course by the
# Linux program's --server-init, and the Linux gateway in front of it on
# 127.0.0.1. "start DIR LINUX_BUILD" leaves it running and writes the class
# computers' setting line to DIR/setting and the administrator's password to
# DIR/admin; "stop DIR" ends both and removes DIR.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
action="$1"
dir="$2"

case "$action" in
start)
  linux="$3"
  "$0" stop "$dir" >/dev/null 2>&1 || true
  "$here/pgcluster.sh" start "$dir/pg"
  port="$(cat "$dir/pg/port")"
  psql -h "$dir/pg" -p "$port" -U larendo_owner -d postgres -qAt -c "CREATE DATABASE larendo" >/dev/null
  admin="винадмин"
  echo "$admin" >"$dir/admin"
  cp -r "$here/../../course" "$dir/course"
  LARENDO_ADMIN_PASSWORD="$admin" QT_QPA_PLATFORM=offscreen \
    "$linux/src/larendo" --server-init "$(cat "$dir/pg/conninfo") dbname=larendo" "$dir/course" >"$dir/init.log"
  mkdir -p "$dir/cert"
  "$linux/src/gateway/larendo-server" --make-certificate "$dir/cert" >/dev/null
  # setsid: the gateway outlives this script, as the cluster does, until "stop".
  setsid "$linux/src/gateway/larendo-server" \
    --database "host=$dir/pg port=$port dbname=larendo user=larendo_class password=class" --listen 127.0.0.1:0 \
    --certificate "$dir/cert/larendo-server.crt" --key "$dir/cert/larendo-server.key" \
    >"$dir/gateway.out" 2>"$dir/gateway.log" </dev/null &
  echo $! >"$dir/gateway.pid"
  for _ in $(seq 200); do
    if head -n1 "$dir/gateway.out" 2>/dev/null | grep -q '^server='; then
      head -n1 "$dir/gateway.out" | sed 's/^server=//' >"$dir/setting"
      exit 0
    fi
    kill -0 "$(cat "$dir/gateway.pid")" 2>/dev/null || break
    sleep 0.05
  done
  cat "$dir/gateway.log" >&2
  exit 1
  ;;
stop)
  if [ -f "$dir/gateway.pid" ]; then
    kill "$(cat "$dir/gateway.pid")" 2>/dev/null || true
  fi
  [ -d "$dir/pg" ] && "$here/pgcluster.sh" stop "$dir/pg"
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start DIR LINUX_BUILD | stop DIR" >&2
  exit 2
  ;;
esac

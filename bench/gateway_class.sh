#!/usr/bin/env bash
# A class of N programs on the class server through the gateway, while
# 500 idle connections are held open against the gateway and PostgreSQL is
# restarted once in the middle of the class:
#
#   bench/gateway_class.sh [BUILD] [--processes 60] [--idle 500] [--no-restart]
#
# BUILD is a build folder with the benchmarks (default build-test). A cluster
# of its own in a temporary folder (tests/server/pgcluster.sh), a database
# made by --server-init from the bundled course, a gateway on 127.0.0.1 with
# a fresh certificate, then classroom_bench --server. Its last line is the
# class's: "server classroom: … F failed, L lost, slowest X s".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-test"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build="$(cd "$1" && pwd)"
  shift
fi
processes=60
idle=500
restart=1
while [ $# -gt 0 ]; do
  case "$1" in
  --processes) processes="$2"; shift 2 ;;
  --idle) idle="$2"; shift 2 ;;
  --no-restart) restart=0; shift ;;
  *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

work="$(mktemp -d /tmp/larendo-gwbench.XXXXXX)"
chmod 755 "$work" # the cluster runs as an unprivileged account when this runs as root
cluster="$work/pg"
gateway_pid=""
idle_pid=""
cleanup() {
  [ -n "$idle_pid" ] && kill "$idle_pid" 2>/dev/null || true
  [ -n "$gateway_pid" ] && kill "$gateway_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  "$root/tests/server/pgcluster.sh" stop "$cluster" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

"$root/tests/server/pgcluster.sh" start "$cluster"
port="$(cat "$cluster/port")"
owner="$(cat "$cluster/conninfo")"
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
psql -h "$cluster" -p "$port" -U larendo_owner -d postgres -qAt -c "CREATE DATABASE larendo" >/dev/null
cp -r "$root/course" "$work/course"
admin="админ-бенч"
LARENDO_ADMIN_PASSWORD="$admin" QT_QPA_PLATFORM=offscreen \
  "$build/src/larendo" --server-init "$owner dbname=larendo" "$work/course" >"$work/init.log"

mkdir -p "$work/cert"
"$build/src/gateway/larendo-server" --make-certificate "$work/cert" >/dev/null
# The class and the idle connections come from one machine here: the limits
# per address are widened for the class's own 127.0.0.1 (the idle ones come
# from 127.0.0.2 on, 25 an address, within the usual limit of 32).
"$build/src/gateway/larendo-server" --database "host=$cluster port=$port dbname=larendo user=larendo_class password=class" \
  --listen 127.0.0.1:0 --certificate "$work/cert/larendo-server.crt" --key "$work/cert/larendo-server.key" \
  --connections-per-address 1000 --requests-per-second 100000 --request-burst 100000 \
  >"$work/gateway.out" 2>"$work/gateway.log" &
gateway_pid=$!
for _ in $(seq 100); do
  setting="$(head -n1 "$work/gateway.out" 2>/dev/null || true)"
  [ -n "$setting" ] && break
  kill -0 "$gateway_pid" 2>/dev/null || { cat "$work/gateway.log" >&2; exit 1; }
  sleep 0.1
done
server="${setting#server=}"
gport="${server#https://127.0.0.1:}"
gport="${gport%%/*}"
echo "gateway: $setting"

if [ "$idle" -gt 0 ]; then
  python3 "$root/bench/idle_connections.py" 127.0.0.1 "$gport" --count "$idle" --seconds 600 &
  idle_pid=$!
  sleep 2 # the idle connections are open before the class starts
fi

"$build/bench/classroom_bench" --processes "$processes" --server "$server" --admin-password "$admin" \
  --seed 100 >"$work/class.log" 2>&1 &
class_pid=$!
if [ "$restart" -eq 1 ]; then
  # In the middle of the class: wait until the server has runs, then restart it.
  for _ in $(seq 600); do
    n="$(psql -h "$cluster" -p "$port" -U larendo_owner -d larendo -qAt -c "SELECT count(*) FROM larendo.runs" 2>/dev/null || echo 0)"
    [ "${n:-0}" -ge "$processes" ] && break
    kill -0 "$class_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "restarting PostgreSQL with $n runs begun"
  bin="$(pg_config --bindir 2>/dev/null || true)"
  [ -x "$bin/pg_ctl" ] || bin=/usr/lib/postgresql/15/bin
  as_owner "$bin/pg_ctl" -D "$cluster/data" -m fast -w restart >/dev/null
fi
status=0
wait "$class_pid" || status=$?
cat "$work/class.log"
grep -c "503\|недоступ" "$work/gateway.log" | sed 's/^/gateway log lines about the database: /' || true
exit $status

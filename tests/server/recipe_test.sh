#!/usr/bin/env bash
# The technician's guide run as written: the blocks of docs/class-server.md
# marked "<!-- recipe: … -->", in their order, on a cluster made as Debian
# makes one (peer for the local socket, scram-sha-256 for TCP), in a folder
# of its own. What only a whole machine has is stood in for, and nothing
# else: paths under /etc/postgresql/15/main, /etc/larendo-server, /etc/xdg and
# /srv point into that folder; "apt install" takes the programs of this build;
# systemctl starts PostgreSQL's reload and the gateway's unit as the unit
# says (its User=, EnvironmentFile= and ExecStart=); journalctl shows what the
# gateway printed. Then, with all a class computer holds: a class of three
# programs takes test 1 through the gateway, and psql cannot log in.
#
#   recipe_test.sh SOURCE_DIR BUILD_DIR
# Needs root (the recipe's sudo -u) and the postgres account of Debian's
# postgresql package; skipped (77) without them.
set -euo pipefail
src="$1"
build="$2"
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 77; }
id postgres >/dev/null 2>&1 || { echo "skipped: no postgres account"; exit 77; }
pgbin="$(pg_config --bindir 2>/dev/null || true)"
[ -x "$pgbin/initdb" ] || pgbin=/usr/lib/postgresql/15/bin

# In memory where the machine has room there: a cluster's files are written
# and removed by the thousand, and durability means nothing here.
scratch=/tmp
[ "$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 && $1 == "tmpfs" { print $4 }')" -gt 1048576 ] 2>/dev/null && scratch=/dev/shm
work="$(mktemp -d "$scratch/larendo-recipe.XXXXXX")"
chmod 755 "$work"
# Stops the gateway and waits until it has gone. Its process is kept in a
# file: the guide's commands start it in a subshell.
stop_gateway() {
  local pid
  pid="$(cat "$work/gateway.pid" 2>/dev/null)" && [ -n "$pid" ] && kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
}
cleanup() {
  status=$?
  stop_gateway
  [ -f "$work/data/postmaster.pid" ] && runuser -u postgres -- "$pgbin/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
  if [ $status -ne 0 ]; then
    echo "---- script run"; cat "$work/recipe.sh" 2>/dev/null || true
    echo "---- gateway"; cat "$work/journal" 2>/dev/null || true
    echo "---- postgres"; tail -n 30 "$work/data/server.log" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

# The cluster as Debian's pg_createcluster leaves it: peer on the socket, scram on TCP, localhost only.
mkdir -p "$work/data" "$work/sock" "$work/etc" "$work/xdg"
chown postgres "$work/data" "$work/sock"
runuser -u postgres -- "$pgbin/initdb" -D "$work/data" --auth-local=peer --auth-host=scram-sha-256 -E UTF8 \
  --locale=C.UTF-8 --no-sync >"$work/initdb.log"
for try in 1 2 3 4 5 6; do
  port=$((20000 + RANDOM % 40000))
  runuser -u postgres -- "$pgbin/pg_ctl" -D "$work/data" -l "$work/data/server.log" -w -t 60 \
    -o "-c listen_addresses=localhost -p $port -c unix_socket_directories='$work/sock' -c fsync=off" start >/dev/null \
    && break
  [ "$try" -eq 6 ] && { cat "$work/data/server.log"; exit 1; }
done
export PGHOST="$work/sock" PGPORT="$port"
export USER="$(id -un)"
export PATH="$build/src:$build/src/gateway:$build/bench:$PATH"
export QT_QPA_PLATFORM=offscreen
cp -r "$src/course" "$work/course"

# The server package's part: its maintainer script, run as dpkg runs it, with its paths pointed into the folder.
id larendo-server >/dev/null 2>&1 || adduser --system --group --quiet --no-create-home --home /nonexistent larendo-server
sed -e "s|/etc/larendo-server|$work/etc/larendo-server|g" -e "s|/usr/share/larendo-server/|$src/packaging/server/|g" \
  "$src/packaging/server/postinst" >"$work/postinst"
sh "$work/postinst" configure
# The class of three runs on this one computer: the limits the gateway sets each
# class computer's address are lifted, as three computers would have three
# addresses (a call beyond them is tried in the server tests).
sed -i -e "s|/var/run/postgresql|$work/sock|g" -e "s|/run/postgresql|$work/sock|g" -e "s|^LISTEN=.*|LISTEN=127.0.0.1:0|" \
  -e "s|^OPTIONS=.*|OPTIONS=\"--requests-per-second 1000 --request-burst 1000\"|" \
  -e "s|/etc/larendo-server|$work/etc/larendo-server|g" "$work/etc/larendo-server/larendo-server.conf"

# The stand-ins.
sudo() {
  if [ "$1" = "-u" ]; then
    local user="$2"
    shift 2
    runuser -u "$user" -- env PGHOST="$PGHOST" PGPORT="$PGPORT" PATH="$PATH" HOME=/tmp "$@"
  else
    "$@"
  fi
}
apt() { :; }
systemctl() {
  case "$*" in
  "reload postgresql") runuser -u postgres -- "$pgbin/pg_ctl" -D "$work/data" reload >/dev/null ;;
  "enable --now larendo-server" | "restart larendo-server") start_gateway ;;
  *) echo "systemctl $* is not stood in for" >&2; return 1 ;;
  esac
}
journalctl() { cat "$work/journal"; }
start_gateway() {
  stop_gateway
  local unit="$src/packaging/larendo-server.service"
  local user exec
  user="$(sed -n 's/^User=//p' "$unit")"
  # systemd's ${X} is one argument, $X is split at blanks: bash says the same with "${X}" and $X.
  exec="$(sed -n 's/^ExecStart=//p' "$unit" | sed -e 's|\${\([A-Z_]*\)}|"${\1}"|g' -e 's|^/usr/bin/||')"
  : >"$work/journal"
  : >"$work/gateway.pid"
  chmod 666 "$work/journal" "$work/gateway.pid"
  # The unit's settings file, read as systemd reads EnvironmentFile=, then its
  # command line; the gateway's own process is the one stopped (runuser would
  # pass the signal on, and take seconds).
  runuser -u "$user" -- env PGHOST="$PGHOST" PGPORT="$PGPORT" PATH="$PATH" bash -c \
    "echo \$\$ >'$work/gateway.pid'; set -a; . '$work/etc/larendo-server/larendo-server.conf'; set +a; exec $exec" \
    >>"$work/journal" 2>&1 &
  local runner=$!
  for _ in $(seq 200); do
    grep -q '^server=' "$work/journal" && return 0
    kill -0 "$runner" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# The guide's blocks, in order, with the machine's paths pointed into the folder.
awk '/^<!-- recipe: /{want=1; next} want && /^```sh$/{inblock=1; next} inblock && /^```$/{inblock=0; want=0; next} inblock{print}' \
  "$src/docs/class-server.md" \
  | sed -e "s|/etc/postgresql/15/main/|$work/data/|g" -e "s|/etc/larendo-server|$work/etc/larendo-server|g" \
    -e "s|/etc/xdg/larendo|$work/xdg/larendo|g" -e "s|/srv/larendo-архив|$work/export|g" \
    -e "s|/srv/larendo|$work/course|g" -e "s|larendo-\$(date +%F).dump|$work/backup.dump|" >"$work/recipe.sh"
[ -s "$work/recipe.sh" ] || { echo "no recipe blocks in docs/class-server.md"; exit 1; }
echo "---- the guide's commands"
(cd "$work" && set -x && source "$work/recipe.sh")

echo "---- checks"
setting="$(grep -m1 '^server=' "$work/xdg/larendo/larendo.conf")"
server="${setting#server=}"
case "$server" in https://*'#sha256='*) ;; *) echo "the class computer's setting is not the gateway's: $setting"; exit 1 ;; esac
grep -qi 'password\|user=' <<<"$server" && { echo "the setting carries a login: $setting"; exit 1; }

# A class computer holds that line and nothing else: no way into the database.
for attempt in "host=127.0.0.1 port=$port dbname=larendo user=larendo_class" \
  "host=$work/sock port=$port dbname=larendo user=larendo_class"; do
  if runuser -u nobody -- env PGCONNECT_TIMEOUT=5 psql -w "$attempt" -c 'SELECT 1' >/dev/null 2>&1; then
    echo "psql logged in with: $attempt"
    exit 1
  fi
done
# The rule is exact, not closed: the gateway's account gets in.
runuser -u larendo-server -- psql -w "host=$work/sock port=$port dbname=larendo user=larendo_class" -qAt -c 'SELECT 1' >/dev/null

# A class of three takes test 1 through the gateway, graded on the server.
out="$(TMPDIR="$work" classroom_bench --processes 3 --seed 10 --server "$server" --admin-password 'новый пароль администратора' 2>&1 | tail -n1)"
echo "$out"
grep -q "^server classroom: 3 of 3 registered, 9 of 9 runs, 0 failed, 0 lost" <<<"$out"

[ -s "$work/backup.dump" ] || { echo "pg_dump wrote nothing"; exit 1; }
# The export gives the folder back: what the server did not change, to the byte.
for file in data/tests/test1.ini data/tests/test5.ini; do
  cmp "$work/course/$file" "$work/export/$file" || { echo "the export changed $file"; exit 1; }
done
echo "recipe: every step ran, the class worked through the gateway, psql stayed out"

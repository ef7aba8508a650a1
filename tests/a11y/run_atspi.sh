#!/usr/bin/env bash
# Starts the program on a copy of the bundled course under its own X server and
# session bus, with the accessibility bus on, and reads it over that bus.
# Usage: run_atspi.sh <program> <course folder> [check, default atspi_check.py]
set -euo pipefail
PROGRAM="$1"
COURSE="$2"
CHECK="${3:-atspi_check.py}"
HERE="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d)"
cleanup() {
  [ -n "${APP:-}" ] && kill "$APP" 2>/dev/null || true
  [ -n "${XVFB:-}" ] && kill "$XVFB" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

cp -r "$COURSE" "$WORK/course"
chmod -R u+w "$WORK/course"
# A log long enough to need a scroll bar.
for i in $(seq 1 300); do printf 'student%d | 12:30:05 | 01.02.2010 | test1 | 4\r\n' "$i"; done > "$WORK/course/data/otchet.txt"
printf 'admin|12345|data\\otchet.txt\r\n' > "$WORK/course/data/info/tumb.db"
# Test 1 with a time limit of one minute ("1" encoded: ":"), so its last minute begins at once.
sed -i 's/^\[inf\]\r$/[inf]\r\nminutes=:\r/' "$WORK/course/data/tests/test1.ini"

# A display of its own. Its number alone is not enough where other X servers
# share this machine's socket names (a container beside a desktop): the server
# gets a cookie of its own and is asked the way a client asks, so a number that
# answers as someone else's display is passed by.
export XAUTHORITY="$WORK/xauthority"
start_display() {
  local n
  for n in $(shuf -i 100-899 -n 10); do
    [ -e "/tmp/.X$n-lock" ] && continue
    xauth -q -f "$XAUTHORITY" add ":$n" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    Xvfb ":$n" -auth "$XAUTHORITY" -displayfd 3 -screen 0 1366x728x24 -nolisten tcp \
      3> "$WORK/displayfd" >> "$WORK/xvfb.log" 2>&1 &
    XVFB=$!
    for _ in $(seq 1 100); do
      { [ -s "$WORK/displayfd" ] || ! kill -0 "$XVFB" 2>/dev/null; } && break
      sleep 0.1
    done
    if [ -s "$WORK/displayfd" ] && DISPLAY=":$n" xdpyinfo > /dev/null 2>&1; then
      export DISPLAY=":$n"
      return 0
    fi
    kill "$XVFB" 2>/dev/null || true
    wait "$XVFB" 2>/dev/null || true
    XVFB=
  done
  echo "FAIL: no X display of our own could be started" >&2
  cat "$WORK/xvfb.log" >&2
  return 1
}
start_display

export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

dbus-run-session -- bash -c '
  set -e
  cd "$1/course"
  "$2" "$1/course" > "$1/program.log" 2>&1 &
  APP=$!
  status=0
  /usr/bin/python3 "$3" "$1/course" admin 12345 || status=$?
  kill $APP 2>/dev/null || true
  [ $status -eq 0 ] || cat "$1/program.log" "$1/xvfb.log" >&2
  exit $status
' bash "$WORK" "$PROGRAM" "$HERE/$CHECK"

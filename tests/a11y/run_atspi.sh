#!/usr/bin/env bash
# Starts the program on a copy of the bundled course under its own X server and
# session bus, with the accessibility bus on, and reads it over that bus.
# Usage: run_atspi.sh <program> <course folder> [check, default atspi_check.py]
set -euo pipefail
PROGRAM="$1"
COURSE="$2"
CHECK="${3:-atspi_check.py}"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/session.sh"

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

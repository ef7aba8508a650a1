#!/usr/bin/env bash
# The memory of the program as a student reads: under Xvfb (1366x768) with
# openbox, the program on a copy of the bundled course, driven with the
# keyboard as a user does; on each view the proportional set size (PSS) and
# the resident size (RSS) summed over the program and every process it
# started, and how many there are: the sign-in view, signed in (the start
# page), a lecture, the PDF book.
#
#   bench/viewer_memory.sh [build dir]
# Environment: BEFORE (another build of the program, measured beside it in the
# same run: before and after a change), COURSE (another course folder with the
# bundled course's menu), DISPLAY_NUMBER (default 96), SHOTS (a folder for a
# screenshot of each view), SETTLE (seconds a view is left to settle, default 5).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build-test}" && pwd)"
COURSE="${COURSE:-$ROOT/course}"
SETTLE="${SETTLE:-5}"
DISPLAY_NUMBER="${DISPLAY_NUMBER:-96}"
export DISPLAY=":$DISPLAY_NUMBER"
export QTWEBENGINE_DISABLE_SANDBOX=1
unset QT_QPA_PLATFORM
source "$ROOT/bench/x_session.sh"

Xvfb "$DISPLAY" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1

MAIN='ЭУИ'
programs=("program:$BUILD/src/larendo")
[ -n "${BEFORE:-}" ] && programs=("before:$BEFORE" "${programs[@]}")

# "<PSS MB> <RSS MB> <processes>" of a process and all its descendants.
usage() {
  local pss=0 rss=0 queue=("$1") i=0 p line
  while [ $i -lt ${#queue[@]} ]; do
    p=${queue[$i]}; i=$((i + 1))
    line=$(awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } END { print p + 0, r + 0 }' "/proc/$p/smaps_rollup" 2>/dev/null) \
      || continue
    pss=$((pss + ${line% *})); rss=$((rss + ${line#* }))
    for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do queue+=("$c"); done
  done
  echo "$((pss / 1024)) $((rss / 1024)) $i"
}

measure() {
  sleep "$SETTLE"
  [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && import -window root "$SHOTS/$name-$1.png"
  read -r pss rss count < <(usage "$app")
  printf '%-8s %-10s %5s MB PSS %5s MB RSS  %2s processes\n' "$name" "$1" "$pss" "$rss" "$count"
}

echo "memory of the program and every process it started:"
for entry in "${programs[@]}"; do
  name=${entry%%:*}; binary=${entry#*:}
  rm -rf "$WORK/course" && cp -r "$COURSE" "$WORK/course" && chmod -R u+w "$WORK/course"
  : >"$WORK/course/data/otchet.txt" # the test log the demo settings name
  "$binary" "$WORK/course" >"$WORK/$name.log" 2>&1 & app=$!
  pids=("$app" "${pids[@]}")
  xdotool search --sync --onlyvisible --name "$MAIN" >/dev/null
  sleep 1
  xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "$MAIN" | tail -1)" || true
  measure sign-in
  menu 3 -                 # "На форму авторизации": the title screen gone, the sign-in view
  xdotool type --delay 100 admin; keys Tab
  xdotool type --delay 100 12345; keys Return
  measure start-page
  menu 0 0                 # "Содержание" > the first lecture
  measure lecture
  menu 5 1                 # "Книги" > the PDF book
  measure book
  kill "$app"; wait "$app" 2>/dev/null || true
done

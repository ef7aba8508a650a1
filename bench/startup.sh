#!/usr/bin/env bash
# The start as a person sees it, and the memory of each view. Under Xvfb
# (1366x768) with openbox, in one run:
#  1. RUNS times each, in turn: a bare Qt dialog with the title screen's title
#     and size (bare_dialog), and the program on a copy of the bundled course.
#     window_watch starts each as a process and notes, when the title screen
#     and then the main window are mapped, the time since the start and the
#     processor time used by the program and by its descendants (the browser's
#     processes). Medians, and the title screen's ratios to the bare dialog.
#  2. One more start of each program: the proportional set size (PSS) of the
#     program and all its descendants on the sign-in view, then signed in (the
#     start page), with a lecture, and in a test.
#
#   bench/startup.sh [build dir] [runs]
# Environment: BEFORE (another build of the program, measured beside it in the
# same run: before and after a change), DISPLAY_NUMBER (default 97), SHOTS (a
# folder for a screenshot of each view of part 2).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build-test}" && pwd)"
RUNS="${2:-5}"
DISPLAY_NUMBER="${DISPLAY_NUMBER:-97}"
export DISPLAY=":$DISPLAY_NUMBER"
export QTWEBENGINE_DISABLE_SANDBOX=1
unset QT_QPA_PLATFORM
source "$ROOT/bench/x_session.sh"

Xvfb "$DISPLAY" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1

cp -r "$ROOT/course" "$WORK/course"
: >"$WORK/course/data/otchet.txt" # the test log the demo settings name

TITLE='Титульный лист'
MAIN='ЭУИ'
programs=("bare:$BUILD/bench/bare_dialog" "program:$BUILD/src/larendo")
[ -n "${BEFORE:-}" ] && programs+=("before:$BEFORE")

# "<name> <title ms> <title cpu> <title helpers cpu> [<main ms> <main cpu> <main helpers cpu>]"
for run in $(seq "$RUNS"); do
  for entry in "${programs[@]}"; do
    name=${entry%%:*}; binary=${entry#*:}
    if [ "$name" = bare ]; then
      out=$("$BUILD/bench/window_watch" --timeout 30 --window "$TITLE" -- "$binary" 2>/dev/null)
    else
      out=$("$BUILD/bench/window_watch" --timeout 60 --window "$TITLE" --window "$MAIN" -- "$binary" "$WORK/course" 2>/dev/null)
    fi
    echo "$out" | grep -q missing && { echo "run $run $name: $out" >&2; exit 1; }
    echo "$name $(echo "$out" | awk '{ printf "%s %s %s ", $2, $3, $4 }')"
  done
done >"$WORK/runs"

awk '
  function median(list, n,   a, i, j, t) {
    split(list, a, " "); n = length(a)
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { for (f = 2; f <= NF; f++) v[$1, f] = v[$1, f] " " $f; seen[$1] = 1 }
  END {
    printf "medians of %d runs (ms): mapped at, processor time of the program + of its helpers\n", NR / length(seen)
    bt = median(v["bare", 2]); bc = median(v["bare", 3])
    printf "%-8s title  %5.0f ms  cpu %4.0f + %3.0f\n", "bare", bt, bc, median(v["bare", 4])
    for (p in seen) {
      if (p == "bare") continue
      t = median(v[p, 2]); c = median(v[p, 3])
      printf "%-8s title  %5.0f ms  cpu %4.0f + %3.0f   (%.2fx the bare dialog in time, %.2fx in cpu)\n", \
        p, t, c, median(v[p, 4]), t / bt, c / bc
      printf "%-8s main   %5.0f ms  cpu %4.0f + %3.0f   (%.0f ms after the title)\n", \
        p, median(v[p, 5]), median(v[p, 6]), median(v[p, 7]), median(v[p, 5]) - t
    }
  }' "$WORK/runs"

# ---- 2. memory per view

# PSS in MB of a process and all its descendants, and how many processes.
pss() {
  local total=0 queue=("$1") i=0 p kb
  while [ $i -lt ${#queue[@]} ]; do
    p=${queue[$i]}; i=$((i + 1))
    kb=$(awk '/^Pss:/ { print $2 }' "/proc/$p/smaps_rollup" 2>/dev/null) || continue
    total=$((total + ${kb:-0}))
    for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do queue+=("$c"); done
  done
  echo "$((total / 1024)) MB in $i processes"
}

measure() {
  sleep 5 # the page loaded, the engine settled
  [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && import -window root "$SHOTS/$name-$1.png"
  printf '%-8s %-10s %s\n' "$name" "$1" "$(pss "$app")"
}

echo "memory (PSS, the program and its descendants):"
for entry in "${programs[@]}"; do
  name=${entry%%:*}; binary=${entry#*:}
  [ "$name" = bare ] && continue
  rm -rf "$WORK/course" && cp -r "$ROOT/course" "$WORK/course" && : >"$WORK/course/data/otchet.txt"
  "$binary" "$WORK/course" >"$WORK/$name.log" 2>&1 & app=$!
  pids=("$app" "${pids[@]}")
  xdotool search --sync --onlyvisible --name "$MAIN" >/dev/null
  sleep 1
  xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "$MAIN" | tail -1)" || true
  measure sign-in
  menu 3 -                 # "На форму авторизации"
  xdotool type --delay 100 admin; keys Tab
  xdotool type --delay 100 12345; keys Return
  measure signed-in
  menu 0 0                 # "Содержание" > the first lecture
  measure lecture
  menu 0 1                 # "Содержание" > "Тестирование №1"
  measure test
  kill "$app"; wait "$app" 2>/dev/null || true
done

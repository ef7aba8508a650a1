#!/usr/bin/env bash
# A class of Windows programs under Wine on one course folder while another
# Windows program holds users.ini open (classroom_bench --hold): one run per
# way of holding it, each on a new folder seeded with SEED users. Prints one
# line per run: how it was held, the class's summary line and its slowest
# registration's answer. Fails unless every run of a holder that shares
# writing (and of none) says "0 failed, 0 lost".
#
#   bench/held_open.sh [MODE...]    MODE: none rw rwd r flicker (default: all)
# Environment:
#   WINDOWS_BENCH  default build-windows/tests/classroom_bench.exe
#   DLL_PATHS      folders of the Windows DLLs, colon-separated
#   PROGRAMS       programs of the class (default 20)
#   SEED           users before the class starts (default 100)
#   HOLD_FROM      seconds after the start the holder opens the file (default 0)
#   HOLD_FOR       seconds after the start the holder lets go (default: when the class is done)
#   THINK          with RUNS: seconds each student takes over the test (default 0)
#   RUNS           1: the students are registered before and take test1 through
#                  the session (classroom_bench --runs 1); its "runs:" line is
#                  printed, and every run must end with the grade in the file
#   WORK           work folder (default: a new temporary one, removed afterwards)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
WINDOWS_BENCH="${WINDOWS_BENCH:-$ROOT/build-windows/tests/classroom_bench.exe}"
PROGRAMS="${PROGRAMS:-20}"
SEED="${SEED:-100}"
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(none rw rwd r flicker)
own_work=0
if [ -z "${WORK:-}" ]; then
  WORK="$(mktemp -d)"
  own_work=1
fi
mkdir -p "$WORK/first"
export WINEPREFIX="$WORK/prefix"
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ "$own_work" -eq 1 ] && rm -rf "$WORK"
}
trap cleanup EXIT
dlls=(--path "$(dirname "$WINDOWS_BENCH")")
IFS=: read -ra more <<<"${DLL_PATHS:-}"
for d in "${more[@]}"; do dlls+=(--path "$d"); done
# The prefix is made once (some seconds), before any class.
"$ROOT/scripts/wine-run.sh" "${dlls[@]}" "$WINDOWS_BENCH" --folder "Z:$WORK/first" --processes 0 --seed 0 >/dev/null
status=0
for mode in "${modes[@]}"; do
  folder="$WORK/class-$mode"
  rm -rf "$folder"
  mkdir -p "$folder"
  hold=()
  [ "$mode" = none ] || hold=(--hold "$mode")
  [ -n "${HOLD_FOR:-}" ] && hold+=(--hold-for "$HOLD_FOR")
  [ -n "${HOLD_FROM:-}" ] && hold+=(--hold-from "$HOLD_FROM")
  [ "${RUNS:-}" = 1 ] && hold+=(--runs 1 --think "${THINK:-0}")
  "$ROOT/scripts/wine-run.sh" "${dlls[@]}" "$WINDOWS_BENCH" --folder "Z:$folder" --seed "$SEED" \
    --processes "$PROGRAMS" "${hold[@]}" >"$WORK/$mode.out" 2>"$WORK/$mode.err" || true
  { sort "$WORK/$mode.err" | uniq -c | sort -rn | head -3 | sed "s/^/  /" >&2; } || true
  if [ "${RUNS:-}" = 1 ]; then
    line="$(grep '^runs:' "$WORK/$mode.out" || echo "runs: no summary")"
    echo "$mode: $line"
    case "$line" in "runs: $PROGRAMS of $PROGRAMS "*) ;; *) status=1 ;; esac
    continue
  fi
  line="$(grep '^classroom:' "$WORK/$mode.out" || echo "classroom: no summary")"
  registration="$(grep "^slowest registration" "$WORK/$mode.out" || true)"
  echo "$mode: $line; $registration"
  case "$mode:$line" in r:*) ;; *" 0 failed, 0 lost"*) ;; *) status=1 ;; esac
done
exit $status

#!/usr/bin/env bash
# Classes of Linux programs and of Windows programs under Wine on one course
# folder at once, as in a class where some PCs run Linux and some Windows, or
# on one Linux PC with several Wine prefixes (each has a process table of its
# own). Each class is one classroom_bench run; all start together once every
# program is ready. Prints one line per class; fails unless every line says
# "0 failed, 0 lost".
#
#   bench/mixed_class.sh [--folder DIR] CLASS...
#     CLASS  linux:N         N Linux programs
#            wine:N:PREFIX   N Windows programs in the Wine prefix named PREFIX
#                            (a folder of its own under the work folder)
#     DIR    the course folder (default: a new one in the work folder); it
#            is seeded with SEED users when it holds none
# Environment:
#   LINUX_BENCH    default build-test/bench/classroom_bench
#   WINDOWS_BENCH  default build-windows/tests/classroom_bench.exe
#   DLL_PATHS      folders of the Windows DLLs, colon-separated
#   SEED           users before the class starts (default 500)
#   WORK           work folder (default: a new temporary one, removed afterwards)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
LINUX_BENCH="${LINUX_BENCH:-$ROOT/build-test/bench/classroom_bench}"
WINDOWS_BENCH="${WINDOWS_BENCH:-$ROOT/build-windows/tests/classroom_bench.exe}"
SEED="${SEED:-500}"
folder=""
if [ "${1:-}" = "--folder" ]; then
  folder="$2"
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [--folder DIR] linux:N|wine:N:PREFIX..." >&2; exit 2; }
own_work=0
if [ -z "${WORK:-}" ]; then
  WORK="$(mktemp -d)"
  own_work=1
fi
prefixes=()
cleanup() {
  for p in "${prefixes[@]}"; do WINEPREFIX="$WORK/$p" /usr/lib/wine/wineserver -k 2>/dev/null || true; done
  [ "$own_work" -eq 1 ] && rm -rf "$WORK"
}
trap cleanup EXIT
folder="${folder:-$WORK/class}"
mkdir -p "$folder"
dlls=(--path "$(dirname "$WINDOWS_BENCH")")
IFS=: read -ra more <<<"${DLL_PATHS:-}"
for d in "${more[@]}"; do dlls+=(--path "$d"); done

class() { # kind prefix arguments...
  local kind="$1" prefix="$2"
  shift 2
  if [ "$kind" = linux ]; then
    "$LINUX_BENCH" --folder "$folder" --seed "$SEED" "$@"
  else
    WINEPREFIX="$WORK/$prefix" "$ROOT/scripts/wine-run.sh" "${dlls[@]}" "$WINDOWS_BENCH" --folder "Z:$folder" \
      --seed "$SEED" "$@"
  fi
}

# The folder is seeded and each Wine prefix made (some seconds each) before
# any class starts.
first=1
for c in "$@"; do
  IFS=: read -r kind n prefix <<<"$c"
  [ "$kind" = wine ] && prefixes+=("$prefix")
  if [ "$first" -eq 1 ] || [ "$kind" = wine ]; then
    class "$kind" "$prefix" --processes 0 >/dev/null
    first=0
  fi
done

go="$WORK/go"
rm -f "$go"
pids=()
k=0
for c in "$@"; do
  IFS=: read -r kind n prefix <<<"$c"
  k=$((k + 1))
  start="$go"
  [ "$kind" = wine ] && start="Z:$go"
  class "$kind" "$prefix" --processes "$n" --prefix "$kind$k-" --start-when "$start" \
    >"$WORK/class$k.out" 2>"$WORK/class$k.err" &
  pids+=($!)
done
for _ in $(seq 1200); do
  ready=0
  for j in $(seq "$k"); do grep -q "class ready" "$WORK/class$j.out" 2>/dev/null && ready=$((ready + 1)); done
  [ "$ready" -eq "$k" ] && break
  sleep 0.25
done
touch "$go"
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
k=0
for c in "$@"; do
  k=$((k + 1))
  line="$(tail -1 "$WORK/class$k.out")"
  echo "$c: $line"
  sed 's/^/  /' "$WORK/class$k.err" >&2
  case "$line" in *" 0 failed, 0 lost"*) ;; *) status=1 ;; esac
done
exit $status

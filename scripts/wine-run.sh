#!/usr/bin/env bash
# Runs a Windows program of the Windows build under Wine: the folders named by
# --path (the Qt DLLs, the MinGW runtime) go on its DLL search path. CMake uses
# it to run and discover the tests of the Windows build.
#   wine-run.sh [--path DIR]... [--] PROGRAM.exe [ARGS...]
set -euo pipefail
paths=()
while [ $# -gt 0 ]; do
  case "$1" in
    --path) paths+=("Z:$(echo "$2" | tr / '\\')"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
WINE="${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/larendo/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"
# Wine keeps Linux's QT_* settings from Windows programs; it passes them on
# when they are named WINEQT_*.
while IFS='=' read -r name _; do
  case "$name" in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)
joined="$(IFS=';'; echo "${paths[*]:-}")"
export WINEPATH="$joined${WINEPATH:+;$WINEPATH}"
exec "$WINE" "$@"

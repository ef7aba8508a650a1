#!/usr/bin/env bash
# The Windows build: cross-compiles the program, the rooms' and the windows'
# tests for Windows x86-64 into build-windows/ and runs them under Wine (the
# windows offscreen, with the document viewer of Linux, PDF books left to the
# system), with the same rule as on Linux: every test passes.
source "$(dirname "$0")/common.sh"
# A Windows class computer's test goes through the Linux class gateway: the
# Linux build's program sets its database up and its larendo-server serves it
# (in CI scripts/test.sh has built both; here only what may have changed).
if [ -f "$ROOT/build-test/CMakeCache.txt" ]; then
  cmake --build "$ROOT/build-test" -j"$JOBS" --target larendo larendo-server
fi
configure_windows
cmake --build "$WINDOWS_BUILD" -j"$JOBS"
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/larendo/wine}"
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$WINDOWS_BUILD" --output-on-failure -j"$JOBS" || status=$?
# The Wine server of this prefix lingers after its last program: end it.
/usr/lib/wine/wineserver -k 2>/dev/null || true
exit $status

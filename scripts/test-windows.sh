#!/usr/bin/env bash
# The Windows build: cross-compiles the program, the rooms' and the windows'
# tests for Windows x86-64 into build-windows/ and runs the tests under Wine
# (the windows offscreen, with the Qt-only document viewer).
source "$(dirname "$0")/common.sh"
configure_windows
cmake --build "$WINDOWS_BUILD" -j"$JOBS"
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/larendo/wine}"
# Not yet run here: tests whose expectations are still the Linux ones (paths
# with forward slashes and in the case on disk, the menu bar's width in Linux's
# fonts, programs started through a POSIX shell, file modes, settings files in
# Linux's places, a lock test that removes a file another program holds open).
pending='^(shell_tests|menu_tests|signin_tests|.*ScreenFit\.AViewLargerThanTheWindowScrollsAfterTheFocus'
pending+='|CourseFolder\.SettingsFilesNameTheFolderBelowTheArgument|CourseFolder\.RefusalNamesTheFolderAndWritesNothing'
pending+='|WholeFile\.ReplacementIsAlwaysWritableByItsOwner|FileLock\.ATakeOverNeverRemovesTheLockThatReplacedTheStaleOne)$'
status=0
# One test at a time: Wine's server, not the tests, is what runs short under load.
QT_QPA_PLATFORM=offscreen ctest --test-dir "$WINDOWS_BUILD" --output-on-failure -j1 -E "$pending" || status=$?
# The Wine server of this prefix lingers after its last program: end it.
/usr/lib/wine/wineserver -k 2>/dev/null || true
exit $status

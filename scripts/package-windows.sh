#!/usr/bin/env bash
# The Windows installer and portable zip, cross-built here:
#   build-windows/larendo-<version>-win64-setup.exe  (NSIS: Start menu entry, uninstaller)
#   build-windows/larendo-<version>-win64.zip        (unpack anywhere and run larendo.exe)
# Installs what is missing; the Qt for Windows comes from scripts/windows-toolchain.sh.
source "$(dirname "$0")/common.sh"

configure_windows
DIR="$WINDOWS_BUILD"
cmake --build "$DIR" -j"$JOBS" --target larendo
rm -f "$DIR"/larendo-*-win64*.exe "$DIR"/larendo-*-win64.zip
(cd "$DIR" && cpack -G "NSIS;ZIP")
for f in "$DIR"/larendo-*-win64.exe; do mv "$f" "${f%.exe}-setup.exe"; done
limit=$((40 * 1024 * 1024))
for f in "$DIR"/larendo-*-win64-setup.exe "$DIR"/larendo-*-win64.zip; do
  size=$(stat -c %s "$f")
  echo "$(basename "$f"): $((size / 1024)) KiB"
  if [ "$size" -ge "$limit" ]; then
    echo "$(basename "$f") is not below 40 MB" >&2
    exit 1
  fi
done

#!/usr/bin/env bash
# The Windows installer and portable zip, cross-built here:
#   build-windows-gui/larendo-<version>-win64-setup.exe  (NSIS: Start menu entry, uninstaller)
#   build-windows-gui/larendo-<version>-win64.zip        (unpack anywhere and run larendo.exe)
# Installs what is missing; the Qt for Windows comes from scripts/windows-toolchain.sh.
source "$(dirname "$0")/common.sh"

need=()
for p in nsis zip cmake ninja-build libgtest-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi

QT="$("$ROOT/scripts/windows-toolchain.sh" | tail -n1)"
DIR="$ROOT/build-windows-gui"
cmake -S "$ROOT" -B "$DIR" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$QT" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DLARENDO_GUI=ON -DLARENDO_TESTS=OFF -DLARENDO_WERROR=ON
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

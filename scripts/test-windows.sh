#!/usr/bin/env bash
# The Windows build: cross-compiles the rooms and their tests for Windows
# x86-64 with MinGW-w64 into build-windows/ and runs the tests under Wine.
# Installs what is missing; the Qt for Windows comes from
# scripts/windows-toolchain.sh (its cache, an archive, or a build from source).
source "$(dirname "$0")/common.sh"

need=()
for p in wine64 cmake ninja-build libgtest-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi

QT="$("$ROOT/scripts/windows-toolchain.sh" | tail -n1)"
DIR="$ROOT/build-windows"
cmake -S "$ROOT" -B "$DIR" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$QT" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DLARENDO_GUI=OFF -DLARENDO_WERROR=ON
cmake --build "$DIR" -j"$JOBS"
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/larendo/wine}"
status=0
ctest --test-dir "$DIR" --output-on-failure -j"$JOBS" || status=$?
# The Wine server of this prefix lingers after its last program: end it.
/usr/lib/wine/wineserver -k 2>/dev/null || true
exit $status

#!/usr/bin/env bash
# The Qt the Windows build compiles against: qtbase 6.4.2 built for
# x86_64-w64-mingw32 with Debian's MinGW-w64 (posix threads), plus Qt's own
# Russian texts. Kept in ~/.cache/larendo/<key>/qt6-mingw, the key naming the
# Qt and compiler versions, and reused while present. When the folder named
# by LARENDO_TOOLCHAINS (default: ../shared/toolchains beside the clone) holds
# the archive of the same key and its .sha256 matches, the archive is
# unpacked; otherwise qtbase is built from Debian's source package (about an
# hour on two cores; 53 minutes here), and only then is a deb-src line for
# Debian's archive added to apt's sources. Another apt that is running is
# waited for. Prints the Qt folder as its last line.
#
#   scripts/windows-toolchain.sh            # find, unpack or build
#   scripts/windows-toolchain.sh --source   # build from source even when an archive is there
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TRIPLE=x86_64-w64-mingw32
TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
JOBS="$(nproc)"
FROM_SOURCE=0
[ "${1:-}" = "--source" ] && FROM_SOURCE=1

log() { echo "windows-toolchain: $*" >&2; }

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# Waits while another apt or dpkg runs (at most 15 minutes): two at once fail.
wait_for_apt() {
  for _ in $(seq 900); do
    pgrep -x 'apt|apt-get|aptitude|dpkg|unattended-upgr' >/dev/null || return 0
    sleep 1
  done
}

need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  wait_for_apt
  $SUDO apt-get update >&2
  wait_for_apt
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends \
    "${missing[@]}" >&2
}

need_packages g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-l10n-tools xz-utils dpkg-dev

QT_VERSION="$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/+.*//; s/^[0-9]*://')"
GCC_MAJOR="$($TRIPLE-g++-posix -dumpversion | cut -d. -f1 | cut -d- -f1)"
KEY="qt-$QT_VERSION-$TRIPLE-gcc$GCC_MAJOR-posix"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/larendo/$KEY"
PREFIX="$CACHE/qt6-mingw"
ARCHIVES="${LARENDO_TOOLCHAINS:-$ROOT/../shared/toolchains}"
ARCHIVE="$ARCHIVES/$KEY.tar.xz"

# Debian's source packages: apt-get source needs a deb-src line for the archive in use.
enable_sources() {
  apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$' && return 0
  log "adding deb-src for Debian's source packages"
  local list=/etc/apt/sources.list.d/larendo-deb-src.sources
  $SUDO tee "$list" >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  wait_for_apt
  $SUDO apt-get update >&2 || log "apt-get update failed; Debian's source packages may not be found"
}

fetch_source() { # fetch_source <package> <into>
  mkdir -p "$2"
  (cd "$2" && apt-get source "$1" >&2)
  find "$2" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n1
}

build_qtbase() {
  enable_sources
  local work="$CACHE/work"
  rm -rf "$work"
  local src
  src="$(fetch_source qt6-base "$work")"
  log "building qtbase from $src (about an hour on two cores)"
  local started=$SECONDS
  cmake -S "$src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" -DCMAKE_INSTALL_PREFIX="$PREFIX.partial" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_icu=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF >&2
  nice -n 10 cmake --build "$work/build" -j"$JOBS" >&2
  rm -rf "$PREFIX.partial"
  cmake --install "$work/build" >&2
  mv "$PREFIX.partial" "$PREFIX"
  log "qtbase built in $((SECONDS - started)) s"
  rm -rf "$work"
}

unpack_archive() {
  log "checking $ARCHIVE"
  (cd "$ARCHIVES" && sha256sum --quiet -c "$KEY.tar.xz.sha256") >&2
  rm -rf "$CACHE/unpack"
  mkdir -p "$CACHE/unpack"
  tar -xJf "$ARCHIVE" -C "$CACHE/unpack"
  mv "$CACHE/unpack/qt6-mingw" "$PREFIX"
  rmdir "$CACHE/unpack"
}

# Qt's own dialogs and buttons in Russian: for a Qt built from source,
# qtbase_ru.qm made with the build machine's lrelease from Debian's
# translations source; otherwise, or where that source cannot be fetched, the
# same file as Debian built it (qt6-translations-l10n).
build_translations() {
  mkdir -p "$PREFIX/translations"
  if [ ! -f "$PREFIX/.from-source" ]; then
    need_packages qt6-translations-l10n
    cp /usr/share/qt6/translations/qtbase_ru.qm "$PREFIX/translations/"
    return
  fi
  enable_sources
  local work="$CACHE/tr-work" src=""
  rm -rf "$work"
  if src="$(fetch_source qt6-translations "$work")" && [ -n "$src" ]; then
    /usr/lib/qt6/bin/lrelease "$src/translations/qtbase_ru.ts" -qm "$PREFIX/translations/qtbase_ru.qm" >&2
  else
    log "qt6-translations source not available; taking Debian's built qtbase_ru.qm"
    need_packages qt6-translations-l10n
    cp /usr/share/qt6/translations/qtbase_ru.qm "$PREFIX/translations/"
  fi
  rm -rf "$work"
}

mkdir -p "$CACHE"
if [ "$FROM_SOURCE" = 1 ] && [ -d "$PREFIX" ] && [ ! -f "$PREFIX/.from-source" ]; then
  rm -rf "$PREFIX"
fi
if [ ! -d "$PREFIX" ]; then
  if [ "$FROM_SOURCE" = 0 ] && [ -f "$ARCHIVE" ] && [ -f "$ARCHIVE.sha256" ]; then
    unpack_archive
  else
    build_qtbase
    touch "$PREFIX/.from-source"
  fi
fi
[ -f "$PREFIX/translations/qtbase_ru.qm" ] || build_translations
log "Qt for Windows in $PREFIX"
echo "$PREFIX"

# Shared by the set-up scripts: installs what is missing and builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# As many jobs as the machine has processors.
JOBS="$(nproc)"

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-pdf-dev qt6-qpa-plugins
  qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libinih-dev
  fonts-liberation fonts-dejavu-core qt6-translations-l10n
  dpkg-dev file desktop-file-utils appstream
  xvfb xauth x11-utils dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  orca speech-dispatcher openbox xdotool
  postgresql-15 libpq-dev libcpp-httplib-dev libssl-dev adduser
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

# build <dir> [cmake options...]. Every script has a build folder of its own
# (build-run, build-test, build-package, build-asan): the options of one never
# force the others to rebuild.
build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j"$JOBS"
}

# configure_windows: the Windows build in build-windows/, cross-compiled with
# MinGW-w64 against the Qt of scripts/windows-toolchain.sh (installed first
# with what the cross build needs). Its tests run under Wine. The class PCs
# reach the class gateway with Qt Network alone: no database library.
configure_windows() {
  local need=()
  for p in wine64 nsis zip cmake ninja-build libgtest-dev fonts-liberation; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
  done
  if [ ${#need[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # Another apt that is running is waited for, not failed on.
    while pgrep -x 'apt|apt-get|aptitude|dpkg|unattended-upgr' >/dev/null; do sleep 1; done
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${need[@]}"
  fi
  local qt
  qt="$("$ROOT/scripts/windows-toolchain.sh" | tail -n1)"
  WINDOWS_BUILD="$ROOT/build-windows"
  cmake -S "$ROOT" -B "$WINDOWS_BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DLARENDO_WERROR=ON -DLARENDO_TESTS=ON -DLARENDO_HARDENING=OFF
  # Wine makes its prefix at the first start (some seconds): once, before the
  # build's test discovery starts several programs at the same time.
  "$ROOT/scripts/wine-run.sh" cmd.exe /c exit >/dev/null 2>&1 || true
}

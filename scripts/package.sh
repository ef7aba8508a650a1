#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian packages
# build-package/larendo_<version>_amd64.deb and, where the class gateway is
# built, build-package/larendo-server_<version>_amd64.deb (install them with
# apt install ./build-package/larendo_…deb), then checks them with lintian.
source "$(dirname "$0")/common.sh"
PACKAGES+=(lintian)
install_packages
build "$ROOT/build-package"
rm -f "$ROOT"/build-package/larendo_*.deb "$ROOT"/build-package/larendo-server_*.deb
(cd "$ROOT/build-package" && cpack -G DEB)
# Debian's checker: its errors fail the package; its warnings are printed.
lintian --fail-on error "$ROOT"/build-package/larendo_*.deb "$ROOT"/build-package/larendo-server_*.deb

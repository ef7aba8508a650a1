#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package
# build-package/larendo_<version>_amd64.deb (install it with
# apt install ./build-package/larendo_…deb), then checks it with lintian.
source "$(dirname "$0")/common.sh"
PACKAGES+=(lintian)
install_packages
build "$ROOT/build-package"
rm -f "$ROOT"/build-package/larendo_*.deb
(cd "$ROOT/build-package" && cpack -G DEB)
# Debian's checker: its errors fail the package; its warnings are printed.
lintian --fail-on error "$ROOT"/build-package/larendo_*.deb

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
source "$(dirname "$0")/common.sh"
install_packages
# With the browser engine built in, so that its path is tested too: the
# bundled course's pages never need it, and stay in the text view.
build "$ROOT/build-test" -DLARENDO_TESTS=ON -DLARENDO_BENCH=ON -DLARENDO_WERROR=ON -DLARENDO_BROWSER=ON
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
# Most tests wait (on a lock's pause, a child program, the browser engine) rather
# than compute: two at a time per processor keeps the processors busy.
ctest --test-dir "$ROOT/build-test" --output-on-failure -j"$((JOBS * 2))"

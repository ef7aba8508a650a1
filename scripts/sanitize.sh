#!/usr/bin/env bash
# Builds the program and every test, the windows' included, with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them; any finding
# fails. clang, not GCC: GCC 12's UBSan turns the menu table's compile-time
# check into a non-constant expression. Its warnings are the GCC build's job
# (scripts/test.sh), so they do not stop this one. Leaks inside Qt's and the
# browser engine's own libraries are suppressed (scripts/lsan.supp says which
# and why); a leak that passes through the project's code is still reported.
source "$(dirname "$0")/common.sh"
PACKAGES+=(clang libclang-rt-dev)
install_packages
build "$ROOT/build-asan" -DCMAKE_CXX_COMPILER=clang++ -DLARENDO_TESTS=ON -DLARENDO_HARDENING=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The browser engine frees some of its own objects with a sized delete of a
# smaller type when a page is destroyed (inside libQt6WebEngineCore, not in
# our code); that one check is off, every other check stays on.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:new_delete_type_mismatch=0
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
# The screen reader's own session checks what Orca says, over a timed test
# that must run out: the bus check and the windows' tests cover the same code
# here, and a program slowed by the sanitizers would only stretch its waits.
ctest --test-dir "$ROOT/build-asan" --output-on-failure -j"$JOBS" -LE screen_reader

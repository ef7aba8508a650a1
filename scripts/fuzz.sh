#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for the given number of seconds
# (default 20) from its seed corpus in fuzz/corpus. A finding stops the run
# and leaves its input as crash-* / leak-* in build-fuzz/findings.
#   ./scripts/fuzz.sh          short run (CI)
#   ./scripts/fuzz.sh 1800     half an hour per target
source "$(dirname "$0")/common.sh"
SECONDS_PER_TARGET="${1:-20}"
PACKAGES+=(clang libclang-rt-dev)
install_packages
build "$ROOT/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DLARENDO_FUZZ=ON -DLARENDO_GUI=OFF -DLARENDO_TESTS=OFF -DLARENDO_HARDENING=OFF \
  -DLARENDO_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in ini sourcetext; do
  # New inputs go to a work folder; the seeds in the repository stay as they are.
  work="$ROOT/build-fuzz/corpus/$target"
  findings="$ROOT/build-fuzz/findings/$target"
  mkdir -p "$work" "$findings"
  echo "fuzzing $target for ${SECONDS_PER_TARGET}s"
  "$ROOT/build-fuzz/fuzz/${target}_fuzz" -max_total_time="$SECONDS_PER_TARGET" -max_len=8192 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$work" "$ROOT/fuzz/corpus/$target"
done

#!/usr/bin/env bash
# Checks that every C++ file of the tree follows .clang-format (Debian 12's
# clang-format 14: another version may break lines elsewhere). Lists the files
# that do not and fails; `./scripts/format-check.sh --fix` rewrites them.
source "$(dirname "$0")/common.sh"
PACKAGES=(clang-format)
install_packages
cd "$ROOT"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
unformatted=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not formatted: %s\n' "${unformatted[@]}"
  echo "${#unformatted[@]} of ${#files[@]} files differ from .clang-format; ./scripts/format-check.sh --fix rewrites them"
  exit 1
fi
echo "all ${#files[@]} files formatted"

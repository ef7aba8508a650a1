# Sourced by the benchmarks that drive the real program under an X server:
# a work folder and the processes to end (pids) with the script, and the
# program's menus worked with the keyboard, as a user does (xdotool).

WORK="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

keys() { xdotool key --delay 150 "$@"; sleep 1; }
# Opens a top-level menu item by its place from the left (0 = first) and chooses
# the sub-item at the given place from the top (0 = first), or "-": the item itself.
menu() {
  local top=$1 sub=$2
  keys alt
  for ((k = 0; k < top; k++)); do keys Right; done
  if [ "$sub" = "-" ]; then keys Return; return; fi
  keys Down
  for ((k = 0; k < sub; k++)); do keys Down; done
  keys Return
}

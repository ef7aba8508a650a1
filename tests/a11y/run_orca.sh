#!/usr/bin/env bash
# The program with Orca, the screen reader, in a session of their own: an X
# server with a window manager (Orca follows the window the manager
# activates), a session bus with the accessibility bus, speech-dispatcher
# writing what it is given to a file instead of a sound card, and Orca with its
# debug log. orca_check.py drives the program with the keyboard and reads what
# Orca said. Skipped (77) where Orca or what it needs is not installed.
# Usage: run_orca.sh <program> <course folder>
set -euo pipefail
PROGRAM="$1"
COURSE="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"

missing=()
for tool in orca speech-dispatcher openbox xdotool; do
  command -v "$tool" > /dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIP: the check with Orca needs ${missing[*]} (scripts/common.sh lists them)"
  exit 77
fi

source "$HERE/session.sh"

# The session's own runtime, settings and caches: its speech-dispatcher socket,
# its accessibility bus and Orca's settings are nobody else's.
export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" \
  XDG_CACHE_HOME="$WORK/cache" GSETTINGS_BACKEND=memory
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules" "$WORK/orca-settings"

# speech-dispatcher's generic module runs a command for each utterance: this
# one appends the text to a file. A server started by a client on its own
# (not this one) would not write there, so none is.
SPEECH="$XDG_CONFIG_HOME/speech-dispatcher"
cat > "$SPEECH/speechd.conf" << CONF
AddModule "file" "sd_generic" "file.conf"
DefaultModule file
DefaultLanguage "ru"
# The module plays nothing; the server still wants an audio output, and this one opens without a sound card.
AudioOutputMethod "libao"
DisableAutoSpawn
CONF
cat > "$SPEECH/modules/file.conf" << CONF
GenericExecuteSynth "printf %s \'\$DATA\' >> $WORK/spoken.txt; echo >> $WORK/spoken.txt"
GenericMaxChunkLength 100000
GenericLanguage "ru" "ru" "utf-8"
GenericLanguage "en" "en" "utf-8"
AddVoice "ru" "MALE1" "ru"
AddVoice "en" "MALE1" "en"
CONF
export SPEECHD_ADDRESS="unix_socket:$XDG_RUNTIME_DIR/speechd.sock"

openbox --sm-disable > "$WORK/openbox.log" 2>&1 &
STARTED+=($!)

set +e
dbus-run-session -- bash -c '
  set -e
  WORK="$1" PROGRAM="$2" HERE="$3"
  pids=()
  # Last started, first ended; one that outlives its term (Orca, saying
  # goodbye to a bus that is going) is killed.
  stop() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
      pid=${pids[i]}
      kill "$pid" 2> /dev/null || continue
      for _ in $(seq 1 50); do
        case "$(ps -o stat= -p "$pid")" in "" | Z*) break ;; esac
        sleep 0.1
      done
      kill -KILL "$pid" 2> /dev/null || true
      wait "$pid" 2> /dev/null || true
    done
  }
  trap stop EXIT
  speech-dispatcher --run-single --timeout 0 --communication-method unix_socket \
    --socket-path "$XDG_RUNTIME_DIR/speechd.sock" --config-dir "$XDG_CONFIG_HOME/speech-dispatcher" \
    > "$WORK/speechd.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 300); do [ -S "$XDG_RUNTIME_DIR/speechd.sock" ] && break; sleep 0.1; done
  if [ ! -S "$XDG_RUNTIME_DIR/speechd.sock" ]; then
    echo "FAIL: speech-dispatcher did not start"
    cat "$WORK/speechd.log"
    exit 1
  fi
  # Orca speaks Russian, as a class would hear it.
  LANGUAGE=ru /usr/bin/python3 "$HERE/start_orca.py" "$WORK/orca.log" "$WORK/orca-settings" > "$WORK/orca.out" 2>&1 &
  pids+=($!)
  # Ready once it has said that it runs.
  for _ in $(seq 1 600); do grep -q "SPEECH OUTPUT" "$WORK/orca.log" 2> /dev/null && break; sleep 0.1; done
  cd "$WORK/course"
  "$PROGRAM" "$WORK/course" > "$WORK/program.log" 2>&1 &
  pids+=($!)
  /usr/bin/python3 "$HERE/orca_check.py" "$WORK/course" "$WORK/orca.log"
' bash "$WORK" "$PROGRAM" "$HERE"
status=$?
set -e
if [ $status -ne 0 ]; then
  echo "--- what speech-dispatcher was given:"
  cat "$WORK/spoken.txt" 2> /dev/null || true
  echo "--- the program:"
  tail -n 40 "$WORK/program.log" 2> /dev/null || true
  echo "--- Orca:"
  tail -n 20 "$WORK/orca.out" 2> /dev/null || true
fi
exit $status

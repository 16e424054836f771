#!/usr/bin/env bash
# Runs a program on an X server of its own (Xvfb), as on a desktop: Qt's xcb
# platform and its desktop theme, not the offscreen platform the other window
# tests use. Xvfb picks a free display itself and names it once it accepts
# clients, so tests running side by side never share one and nothing waits
# for time. The program's exit status is the script's.
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: run_on_xvfb.sh PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/keldra-xvfb.XXXXXX")
server=""
number=""
# Xvfb names its display as soon as it listens, a moment before its set-up
# ends; a SIGTERM in that moment is lost (a fast program's end, seen on a
# loaded machine). It is asked again until it has gone, and after 10 s it is
# killed and its lock and socket removed, so that a test never hangs here.
stop_server() {
  local tries
  for tries in $(seq 100); do
    kill -TERM "$server" 2>/dev/null || return 0
    sleep 0.1
    kill -0 "$server" 2>/dev/null || return 0
  done
  kill -KILL "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  if [ -n "$number" ]; then
    rm -f "/tmp/.X$number-lock" "/tmp/.X11-unix/X$number"
  fi
}
cleanup() {
  if [ -n "$server" ]; then
    stop_server
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
# Xvfb writes the display's number when it is ready; the read ends then, or
# when Xvfb ends without one.
read -r -t 60 number <"$work/display" || true
if [ -z "$number" ]; then
  echo "run_on_xvfb.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

status=0
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=":$number" "$@" || status=$?
exit "$status"

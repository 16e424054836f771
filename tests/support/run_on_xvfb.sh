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
cleanup() {
  if [ -n "$server" ]; then
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
number=""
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

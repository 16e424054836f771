#!/usr/bin/env bash
# Tries the I/O panel without hardware: builds telma1 and telma-device if
# needed, starts the virtual device on a pseudo-terminal, maps COM1 to it and
# runs the panel; the device stops when the panel's window closes. The device
# tells on this terminal of every output the panel changes.
#   iopanel/try-io-panel.sh [build folder, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

if [ -x "$root/scripts/install-deps.sh" ]; then
  "$root/scripts/install-deps.sh"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target telma1 telma-device -j"$(nproc)" >/dev/null

scratch=$(mktemp -d)
device_pid=
cleanup() {
  if [ -n "$device_pid" ]; then kill "$device_pid" 2>/dev/null || true; wait "$device_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

"$build/bin/telma-device" >"$scratch/terminal" &
device_pid=$!
for _ in $(seq 50); do
  [ -s "$scratch/terminal" ] && break
  sleep 0.1
done
terminal=$(head -n 1 "$scratch/terminal")
if [ -z "$terminal" ]; then
  echo "try-io-panel: telma-device did not start" >&2
  exit 1
fi
echo "telma-device on $terminal (COM1)"
SERVA_COM1=$terminal "$build/bin/telma1"

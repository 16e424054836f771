#!/usr/bin/env bash
# Starts the board tool on the virtual board, for a first try without any
# hardware: installs what is missing, builds, starts the virtual-board device
# (the simulated FTDI chip and ATmega32, kept in $TORVIK_VIRTUAL_BOARD or the
# user's state folder), maps its serial port to COM1, and starts `torvik` in
# ~/torvik-demo, where the demo firmware's demo.hex waits for the "Flash" tab.
# Closing the window stops the device; the board keeps its flash and fuses.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what this needs; scripts/run-tests.sh builds the rest in the same tree.
if ! cmake --build build -j"$(nproc)" --target torvik virtual-board demo_firmware; then
  echo "start-board-tool: das Bauen ist fehlgeschlagen (siehe oben)" >&2
  exit 1
fi

for program in virtual-board torvik; do
  if [ ! -x "build/bin/$program" ]; then
    echo "start-board-tool: build/bin/$program wurde nicht gebaut" >&2
    exit 1
  fi
done
if [ ! -f build/firmware/demo.hex ]; then
  echo "start-board-tool: die Demo-Firmware wurde nicht gebaut (braucht gcc-avr, avr-libc, binutils-avr)" >&2
  exit 1
fi

# The tool reads TORVIK.ini and opens its file dialog in the folder it is
# started from. A first start gets COM1 preset, the port the device is
# mapped to, so that the "Terminal" tab opens it right away.
demo_dir="$HOME/torvik-demo"
mkdir -p "$demo_dir"
cp build/firmware/demo.hex "$demo_dir/demo.hex"
if [ ! -f "$demo_dir/TORVIK.ini" ]; then
  printf 'COM1\r\n' >"$demo_dir/TORVIK.ini"
fi

# The device prints its serial port as its first line; everything else it
# says goes to stderr, which stays on this terminal.
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/torvik-start.XXXXXX")
device_pid=""
cleanup() {
  if [ -n "$device_pid" ] && kill -0 "$device_pid" 2>/dev/null; then
    kill -TERM "$device_pid" 2>/dev/null || true
    wait "$device_pid" 2>/dev/null || true
  fi
  rm -rf "$run_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
trap 'exit 129' HUP

build/bin/virtual-board >"$run_dir/device.out" &
device_pid=$!

pty=""
for _ in $(seq 100); do
  pty=$(sed -n 's/^COM port: //p' "$run_dir/device.out" | head -n 1)
  [ -n "$pty" ] && break
  if ! kill -0 "$device_pid" 2>/dev/null; then
    wait "$device_pid" || true
    device_pid=""
    echo "start-board-tool: das virtuelle Board ist nicht gestartet (siehe seine Meldung oben)" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$pty" ]; then
  echo "start-board-tool: das virtuelle Board hat seinen seriellen Port nicht genannt" >&2
  exit 1
fi

echo "virtuelles Board: COM1 ist $pty"
echo "Zum Ausprobieren: \"Fuses: Interner Oszillator 8 MHz\", dann \"HEX  >  Flash\" mit demo.hex, dann \"Terminal\"."

export SERVA_COM1="$pty"
export TORVIK_FTDI=virtual
cd "$demo_dir"
status=0
"$repo/build/bin/torvik" || status=$?
exit "$status"

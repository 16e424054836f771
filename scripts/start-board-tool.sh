#!/usr/bin/env bash
# Starts the board tool on the virtual board, for a first try without any
# hardware: installs what is missing, builds, starts the virtual-board device
# (the simulated FTDI chip and ATmega32, kept in $TORVIK_VIRTUAL_BOARD or the
# user's state folder), maps its serial port to COM1, sets TORVIK.ini there
# to COM1 unless it names a port a device stands behind, and starts `torvik`
# in ~/torvik-demo, where the demo firmware's demo.hex waits for the "Flash"
# tab.
# Closing the window stops the device; the board keeps its flash and fuses.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what this needs; scripts/run-tests.sh builds the rest in the same tree.
if ! cmake --build build -j"$(nproc)" --target torvik virtual-board serva-ports demo_firmware; then
  echo "start-board-tool: das Bauen ist fehlgeschlagen (siehe oben)" >&2
  exit 1
fi

for program in virtual-board torvik serva-ports; do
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
# started from.
demo_dir="$HOME/torvik-demo"
mkdir -p "$demo_dir"
cp build/firmware/demo.hex "$demo_dir/demo.hex"

# The device prints its serial port as its first line and nothing else on
# stdout; everything else it says goes to stderr, which stays on this
# terminal. Its stdout is a FIFO in this run's own folder: the line is read
# the moment it comes, however long a loaded machine takes to start the
# device, and the FIFO reads as ended once the device has ended.
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/torvik-start.XXXXXX")
device_pid=""
# Whether the device still runs, told by its stdout, not by its pid: the
# shell reaps a device that ended at once, and its pid may then be another
# process's. Until the FIFO has ended the device has not, and its pid is
# its own.
device_running() {
  [ -n "$device_pid" ] && ! read -r -t 0 -u 3 2>/dev/null
}
cleanup() {
  if device_running; then
    kill -TERM "$device_pid" 2>/dev/null || true
  fi
  if [ -n "$device_pid" ]; then
    wait "$device_pid" 2>/dev/null || true
  fi
  rm -rf "$run_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
trap 'exit 129' HUP

mkfifo -m 0600 "$run_dir/device.out"
build/bin/virtual-board >"$run_dir/device.out" &
device_pid=$!
# Opening the FIFO waits for the device's side, which is opened before the
# device program starts.
exec 3<"$run_dir/device.out"
# Only a device that hangs before it names its port takes this long.
first_line=""
read_status=0
IFS= read -r -t 120 -u 3 first_line || read_status=$?
if [ "$read_status" -ne 0 ] && [ "$read_status" -le 128 ]; then
  # Its stdout ended: the device has ended.
  wait "$device_pid" || true
  device_pid=""
  echo "start-board-tool: das virtuelle Board ist nicht gestartet (siehe seine Meldung oben)" >&2
  exit 1
fi
pty=${first_line#"COM port: "}
if [ "$read_status" -ne 0 ] || [ "$pty" = "$first_line" ] || [ -z "$pty" ]; then
  echo "start-board-tool: das virtuelle Board hat seinen seriellen Port nicht genannt" >&2
  exit 1
fi

echo "virtuelles Board: COM1 ist $pty"
export SERVA_COM1="$pty"
export TORVIK_FTDI=virtual
board_com=1

# TORVIK.ini names the port the "Terminal" tab opens. A COM item that would
# not open leaves COM0 in it, and the file stays from one start to the next,
# so the tab would stay empty on every later start: a file that names no
# port, or one that no device stands behind (with the board's mapping in
# place), is set to the board's port first. The file is treated by the
# tool's rules: only a regular file (also through a symlink) is read, its
# first four bytes only and without waiting, and only the fourth counts; the
# new line goes to a temp file beside it (.TORVIK.ini.XXXXXX, as the tool's)
# that is renamed over the name, so a symlink, FIFO or device there is
# replaced, never written through or opened. A folder there stays; the tool
# then says so itself.
ini="$demo_dir/TORVIK.ini"
ini_port() {
  local bytes byte
  local -a codes
  if [ ! -f "$ini" ] ||
    ! bytes=$(dd if="$ini" bs=4 count=1 iflag=nonblock,noctty 2>/dev/null | od -An -tu1 -v); then
    echo 0
    return
  fi
  read -r -a codes <<<"$bytes"
  for byte in "${codes[@]}"; do
    # The first line ended before its fourth character.
    if [ "$byte" -eq 10 ] || [ "$byte" -eq 13 ]; then
      echo 0
      return
    fi
  done
  if [ "${#codes[@]}" -eq 4 ] && [ "${codes[3]}" -ge 48 ] && [ "${codes[3]}" -le 57 ]; then
    echo $((codes[3] - 48))
  else
    echo 0
  fi
}
# Why no device stands behind COMn; nothing when one does.
port_without_device() {
  local line path
  line=$("$repo/build/bin/serva-ports" 3<&- | grep "^COM$1 " || true)
  path=${line#"COM$1"}
  path=${path% *}
  path=$(echo "$path" | sed 's/^ *//; s/ *$//')
  if [ -z "$path" ] || [ "$path" = "-" ]; then
    echo "COM$1 ist keinem Gerät zugeordnet"
  elif [ ! -e "$path" ]; then
    echo "COM$1: $path ist nicht vorhanden"
  elif [ ! -c "$path" ]; then
    echo "COM$1: $path ist kein Gerät"
  fi
}
what_stands_there() {
  if [ -L "$ini" ] && [ ! -e "$ini" ]; then
    echo "ein Verweis ins Leere"
  elif [ -d "$ini" ]; then
    echo "ein Ordner"
  elif [ -p "$ini" ]; then
    echo "eine FIFO"
  elif [ -c "$ini" ] || [ -b "$ini" ]; then
    echo "ein Gerät"
  elif [ -S "$ini" ]; then
    echo "ein Socket"
  else
    echo "ein Sondereintrag"
  fi
}
write_ini() {
  local temp mode
  if temp=$(mktemp "$demo_dir/.TORVIK.ini.XXXXXX" 2>/dev/null); then
    # 0644 less the umask, as the tool creates the file.
    mode=$(printf '%o' $((0644 & ~0$(umask))))
    if chmod "$mode" "$temp" && printf 'COM%s\r\n' "$1" >"$temp" && sync "$temp" &&
      mv -f -T "$temp" "$ini"; then
      return 0
    fi
    rm -f "$temp"
    return 1
  fi
  # A file the user may write in a folder the user may not: in place.
  [ -f "$ini" ] && [ ! -L "$ini" ] && [ -w "$ini" ] && printf 'COM%s\r\n' "$1" >"$ini"
}

board="COM$board_com, der Port des virtuellen Boards"
reason=""
if [ ! -e "$ini" ] && [ ! -L "$ini" ]; then
  reason="TORVIK.ini angelegt mit $board"
elif [ ! -f "$ini" ]; then
  if [ -d "$ini" ] && [ ! -L "$ini" ]; then
    echo "TORVIK.ini ist ein Ordner, keine Datei: $board lässt sich dort nicht eintragen"
  else
    reason="TORVIK.ini ist $(what_stands_there), keine Datei: ersetzt durch eine Datei mit $board"
  fi
else
  port=$(ini_port)
  if [ "$port" -eq 0 ]; then
    reason="TORVIK.ini nennt keinen COM-Port, daher jetzt $board"
  elif [ "$port" -ne "$board_com" ]; then
    missing=$(port_without_device "$port")
    [ -n "$missing" ] && reason="TORVIK.ini: $missing, daher jetzt $board"
  fi
fi
if [ -n "$reason" ]; then
  if write_ini "$board_com"; then
    echo "$reason"
  else
    echo "TORVIK.ini lässt sich nicht schreiben: $board ist nicht eingetragen"
  fi
fi

echo "Zum Ausprobieren: \"Fuses: Interner Oszillator 8 MHz\", dann \"HEX  >  Flash\" mit demo.hex, dann \"Terminal\"."

cd "$demo_dir"
status=0
"$repo/build/bin/torvik" 3<&- || status=$?
exit "$status"

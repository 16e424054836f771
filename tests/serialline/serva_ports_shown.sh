#!/bin/sh
# serva-ports as a careless script or a hostile ports.conf meets it: a path
# with an escape sequence and a newline is shown in control pictures (the
# table's lines stay whole, the terminal obeys nothing), and a table nobody
# can read (stdout closed) is no success. $1: the program.
set -u
esc=$(printf '\033')
table=$(SERVA_COM2="/dev/x${esc}[2J
y" XDG_CONFIG_HOME=/nonexistent-serva-test "$1") || exit 1
case "$table" in
  *"$esc"*) echo "an escape reached the terminal: $table"; exit 1 ;;
esac
printf '%s\n' "$table" | grep -q '^COM2   /dev/x␛\[2J␊y' || { echo "not shown: $table"; exit 1; }
"$1" >&- 2>/dev/null && { echo "stdout closed, yet 0"; exit 1; }
exit 0

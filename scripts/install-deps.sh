#!/usr/bin/env bash
# Installs the Debian packages the two programs and their tests need; with
# --packaging also what scripts/build-deb.sh needs to build and check the
# Debian package.
# Idempotent: a package that is already there is left alone, and apt-get is
# not touched at all when nothing is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libftdi1-dev libusb-1.0-0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth socat fonts-freefont-ttf locales
  fonts-wine fonts-liberation2 qt6-translations-l10n
  libsimavr-dev gcc-avr avr-libc binutils-avr srecord
  python3 python3-usb libhidapi-dev
  groff-base man-db
)
if [ "${1:-}" = "--packaging" ]; then
  packages+=(dpkg-dev lintian)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# On a fresh desktop unattended-upgrades often holds the package manager's
# locks for a few minutes. apt-get waits for them itself with this option
# (two minutes, for the update and the install); without it, it stops at once.
lock_wait=120
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
       /var/cache/apt/archives/lock)
said_waiting=""
# A lock another process holds right now. apt and dpkg take fcntl locks,
# which /proc/locks lists for every user by inode, so this needs no root
# (fuser would, to see root's processes).
held_lock() {
  local lock inode
  for lock in "${locks[@]}"; do
    inode=$(stat -c %i "$lock" 2>/dev/null) || continue
    if grep -q ":$inode " /proc/locks 2>/dev/null; then
      echo "$lock"
      return 0
    fi
  done
  return 1
}
apt_get() {
  if [ -z "$said_waiting" ] && held_lock >/dev/null; then
    echo "install-deps: another package manager is running; waiting up to $lock_wait s for it"
    said_waiting=yes
  fi
  local status=0
  $sudo apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" || status=$?
  [ "$status" -eq 0 ] && return 0
  local lock
  if lock=$(held_lock); then
    echo "install-deps: $lock is still held by another package manager after $lock_wait s;" \
      "let it finish, then start again" >&2
  else
    echo "install-deps: apt-get $1 failed (status $status); see its message above" >&2
  fi
  exit 1
}
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"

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
  libftdi1-dev libusb-1.0-0-dev libelf-dev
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
# locks for a few minutes. apt-get waits for dpkg's locks itself with this
# option (two minutes, for the update and the install); without it, it stops
# at once. Its lists lock, which apt-daily holds while it refreshes the lists
# after boot, apt-get update does not wait for (apt 2.6): that wait is ours.
lock_wait=120
lists_lock=/var/lib/apt/lists/lock
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
       /var/cache/apt/archives/lock)
said_waiting=""
# A lock another process holds right now (of the locks named, all by
# default). apt and dpkg take fcntl locks, which /proc/locks lists for every
# user by device and inode ("fe:00:405102"), so this needs no root (fuser
# would, to see root's processes).
held_lock() {
  local lock id candidates=("$@")
  [ $# -eq 0 ] && candidates=("${locks[@]}")
  for lock in "${candidates[@]}"; do
    id=$(stat -c '%Hd %Ld %i' "$lock" 2>/dev/null) || continue
    # shellcheck disable=SC2086
    id=$(printf '%02x:%02x:%s' $id)
    if grep -q " $id " /proc/locks 2>/dev/null; then
      echo "$lock"
      return 0
    fi
  done
  return 1
}
say_waiting() {
  if [ -z "$said_waiting" ]; then
    echo "install-deps: another package manager is running; waiting up to $lock_wait s for it"
    said_waiting=yes
  fi
}
still_held() {
  echo "install-deps: $1 is still held by another package manager after $lock_wait s;" \
    "let it finish, then start again" >&2
  exit 1
}
apt_get() {
  if held_lock >/dev/null; then say_waiting; fi
  if [ "$1" = update ]; then
    local waited=0
    while held_lock "$lists_lock" >/dev/null; do
      [ "$waited" -ge "$lock_wait" ] && still_held "$lists_lock"
      sleep 1
      waited=$((waited + 1))
    done
  fi
  local status=0
  $sudo apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" || status=$?
  [ "$status" -eq 0 ] && return 0
  local lock
  if lock=$(held_lock); then
    still_held "$lock"
  else
    echo "install-deps: apt-get $1 failed (status $status); see its message above" >&2
  fi
  exit 1
}
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"

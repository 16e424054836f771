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
  fonts-wine qt6-translations-l10n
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
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

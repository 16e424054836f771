#!/usr/bin/env bash
# Builds the Debian package build/keldra-board-tools_VERSION_ARCH.deb with
# CPack from the same install rules as `cmake --install`, checks its
# contents and its installed programs, and runs lintian on it. Installs
# what is missing first (dpkg-dev and lintian among it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --packaging

# A tree of its own: the package installs to /usr, the test tree to
# /usr/local. Debian's build flags bring the hardening a package should have.
tree=build-deb
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DKELDRA_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$tree" -j"$(nproc)"

rm -f "$tree"/keldra-board-tools_*.deb
(cd "$tree" && cpack -G DEB >/dev/null)
built=$(ls "$tree"/keldra-board-tools_*.deb)
mkdir -p build
deb="build/$(basename "$built")"
cp "$built" "$deb"

bash packaging/deb/check-package.sh "$tree" "$deb"

echo "== lintian"
# Errors fail the build; what lintian still says is printed for the record.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "build-deb: $deb"

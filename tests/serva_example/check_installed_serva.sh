#!/usr/bin/env bash
# check_installed_serva.sh BUILD_TREE PREFIX LIBDIR CC PKG_CONFIG SOURCE.c [CFLAGS]
# Installs SERVA from BUILD_TREE into a scratch DESTDIR, builds SOURCE.c with nothing
# but what pkg-config says about serva there, and runs it on the installed
# libSERVA.so.
set -euo pipefail
tree=$1 prefix=$2 libdir=$3 cc=$4 pkg_config=$5 source=$6 extra=${7:-}
stage=$(mktemp -d "${TMPDIR:-/tmp}/serva-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# Only the library's own part of the install (serialline/ installs the
# library and its header, packaging/ its serva.pc); the install scripts of
# single folders leave the tree's install manifest alone.
for part in serialline packaging; do
  DESTDIR="$stage" cmake -P "$tree/$part/cmake_install.cmake" >/dev/null
done
case $libdir in
  /*) pcdir="$stage$libdir/pkgconfig" ;;
  *) pcdir="$stage$prefix/$libdir/pkgconfig" ;;
esac
[ -f "$pcdir/serva.pc" ] || { echo "no serva.pc in $pcdir" >&2; exit 1; }

flags=$(PKG_CONFIG_LIBDIR="$pcdir" PKG_CONFIG_SYSROOT_DIR="$stage" "$pkg_config" --cflags --libs serva)
echo "pkg-config --cflags --libs serva: $flags"
# shellcheck disable=SC2086 # the flags are words
"$cc" -std=c11 -Wall -Wextra -Wpedantic -Werror $extra -o "$stage/serva-delay" "$source" $flags

library_dir=$(dirname "$(find "$stage" -name libSERVA.so | head -n 1)")
output=$(LD_LIBRARY_PATH="$library_dir" "$stage/serva-delay" 5)
echo "$output"
[[ "$output" == "DELAY(5.000) took "* ]]

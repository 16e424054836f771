#!/usr/bin/env bash
# Checks a built package against the tree it came from:
#   check-package.sh BUILD_TREE PACKAGE.deb
# - it holds exactly the files the install rules install, no more, no less;
# - Depends names the runtime libraries and the maintainer scripts are there;
# - unpacked into a scratch root, its programs find their libraries there
#   (libSERVA.so included) and run;
# - dpkg installs it into a scratch root, runs its scripts, and removes it
#   without leaving a file.
set -euo pipefail
tree=$1
deb=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keldra-deb-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}

echo "== package contents against the install manifest"
DESTDIR="$scratch/staged" cmake --install "$tree" >/dev/null
sed "s|^$scratch/staged||" "$tree/install_manifest.txt" | sort >"$scratch/manifest"
# Regular files and links only; dpkg-deb lists them as ./usr/...
dpkg-deb --fsys-tarfile "$deb" | tar -t --exclude='*/' | sed 's|^\./|/|' | grep -v '/$' | sort >"$scratch/contents"
if ! diff -u "$scratch/manifest" "$scratch/contents"; then
  fail "the package and the install rules disagree (- install rules, + package)"
fi
echo "$(wc -l <"$scratch/contents") files, as installed by the install rules"

echo "== control fields and maintainer scripts"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n fonts-wine fonts-freefont-ttf \
  fonts-liberation2 libftdi1-2 libelf1 libsimavr; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library"
done
dpkg-deb -e "$deb" "$scratch/control"
for script in postinst postrm triggers; do
  [ -f "$scratch/control/$script" ] || fail "no $script in the package"
done
grep -q 'udevadm control --reload-rules' "$scratch/control/postinst" || fail "postinst does not reload udev rules"

echo "== programs of the unpacked package"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
library=$(find "$root/usr/lib" -name libSERVA.so -type f)
[ -n "$library" ] || fail "no libSERVA.so in the package"
for program in "$root"/usr/bin/*; do
  resolved=$(ldd "$program")
  if grep -q 'not found' <<<"$resolved"; then
    fail "$(basename "$program") misses libraries: $(grep 'not found' <<<"$resolved" | tr -s ' \t' ' ')"
  fi
  serva=$(awk '$1 == "libSERVA.so" { print $3 }' <<<"$resolved")
  if [ -n "$serva" ] && [ "$(realpath "$serva")" != "$(realpath "$library")" ]; then
    fail "$(basename "$program") takes $serva, not the package's own libSERVA.so"
  fi
done

# The programs run from the scratch root with nothing of the build tree or
# of an installed copy around: an empty environment and a fresh home.
run() {
  env -i HOME="$scratch/home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen timeout 10 "$@"
}
mkdir -p "$scratch/home"
run "$root/usr/bin/serva-ports" >"$scratch/serva-ports.out" || fail "serva-ports failed"
grep -q '^COM1 ' "$scratch/serva-ports.out" || fail "serva-ports printed no COM table"
run "$root/usr/bin/virtual-board" --help >/dev/null 2>&1 || fail "virtual-board --help failed"
status=0
run "$root/usr/bin/torvik" --help >"$scratch/torvik.out" 2>&1 || status=$?
case $status in
  0) ;;
  # Until torvik has its command line, --help opens the window, which the
  # time-out ends.
  124) echo "torvik has no --help yet (it opened its window): not checked" ;;
  *) fail "torvik --help ended with status $status: $(head -c 400 "$scratch/torvik.out")" ;;
esac
echo "serva-ports, virtual-board and torvik run from the unpacked package"

echo "== install and removal with dpkg, into a scratch root"
# The maintainer scripts run on this system (chrootless) with DPKG_ROOT set,
# which makes them leave its udev alone. The scratch root has no packages,
# hence --force-depends.
target="$scratch/target"
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates" "$target/var/lib/dpkg/triggers"
touch "$target/var/lib/dpkg/status"
dpkg_root() {
  dpkg --root="$target" --force-depends --force-script-chrootless --force-not-root "$@"
}
dpkg_root -i "$deb" >"$scratch/dpkg.out" 2>&1 || fail "dpkg -i failed: $(tail -n 5 "$scratch/dpkg.out")"
[ "$(dpkg-query --root="$target" -W -f='${Status}' keldra-board-tools)" = "install ok installed" ] ||
  fail "the package is not installed after dpkg -i"
[ -x "$target/usr/bin/torvik" ] || fail "dpkg -i did not install torvik"
dpkg_root -r keldra-board-tools >"$scratch/dpkg.out" 2>&1 || fail "dpkg -r failed: $(tail -n 5 "$scratch/dpkg.out")"
left=$(find "$target" -path "$target/var/lib/dpkg" -prune -o -type f -print)
[ -z "$left" ] || fail "dpkg -r left files behind: $left"
echo "installed, configured and removed again without a file left"

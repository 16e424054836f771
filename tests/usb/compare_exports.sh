#!/usr/bin/env bash
# The libusb_ functions the stand-in exports against those of the real
# libusb-1.0: a program linked with the real one must load on the stand-in,
# and the stand-in must offer nothing the real one lacks.
# Usage: compare_exports.sh <nm> <real libusb-1.0.so.0> <stand-in>
set -euo pipefail
nm_tool=$1
real=$2
standin=$3

functions() {
  "$nm_tool" -D --defined-only "$1" | awk '$2 == "T" && $3 ~ /^libusb_/ { print $3 }' | sort -u
}

real_list=$(functions "$real")
standin_list=$(functions "$standin")
if [ -z "$real_list" ]; then
  echo "no libusb_ functions in $real" >&2
  exit 1
fi
if ! diff <(echo "$real_list") <(echo "$standin_list") >&2; then
  echo "the stand-in's libusb_ functions differ from $real (< only there, > only in the stand-in)" >&2
  exit 1
fi
echo "$(echo "$real_list" | wc -l) libusb_ functions, the same in both"

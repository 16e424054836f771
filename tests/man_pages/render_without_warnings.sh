#!/usr/bin/env bash
# render_without_warnings.sh PAGE.1: fails when groff warns about the page,
# with all its warnings on (-ww) or as man -l formats it for a terminal.
set -euo pipefail
page=$1
warnings=$(
  groff -ww -man -Tutf8 -z "$page" 2>&1
  MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null
)
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
# A page that renders to nothing would pass the above.
MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | grep -q '^NAME'

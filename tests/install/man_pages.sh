#!/usr/bin/env bash
# Both manual pages render without a warning and carry the sections a reader looks for.
# Usage: man_pages.sh MAN_DIR VERSION
set -euo pipefail
dir="$1" version="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
warnings="$(mktemp)"
trap 'rm -f "$warnings"' EXIT
for page in zelvo zelvo-cli; do
  file="$dir/$page.1"
  text=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$file" 2> "$warnings" | col -b)
  [ -s "$warnings" ] && fail "$page(1): $(cat "$warnings")"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
    grep -qx "$section" <<< "$text" || fail "$page(1) has no $section"
  done
  grep -q "Zelvo $version" <<< "$text" || fail "$page(1) does not name version $version"
  grep -q "^ *$page - " <<< "$text" || fail "$page(1) NAME line: $(grep -A1 -x NAME <<< "$text")"
done
grep -q "zelvo-cli sweep TITLE --vary" <<< "$(MANWIDTH=200 man -l "$dir/zelvo-cli.1" | col -b)" ||
  fail "zelvo-cli(1) lacks the sweep synopsis"
echo "zelvo(1) and zelvo-cli(1) render"

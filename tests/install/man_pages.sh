#!/usr/bin/env bash
# The manual pages render without a warning, carry the sections a reader looks for, and say
# everything the programs' --help says: every command, every option of every command's help,
# every exit status.
# Usage: man_pages.sh MAN_DIR VERSION BIN_DIR
set -euo pipefail
dir="$1" version="$2" bin="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }
warnings="$(mktemp)"
trap 'rm -f "$warnings"' EXIT
# Wide and without hyphenation, so that no option is broken across lines.
render() { MANWIDTH=1000 MANROFFOPT="-rHY=0" MAN_KEEP_FORMATTING= man --warnings -l "$1" | col -b; }

pages=(zelvo-cli)
[ -x "$bin/zelvo" ] && pages+=(zelvo)
for page in "${pages[@]}"; do
  file="$dir/$page.1"
  [ -f "$file" ] || fail "no $file"
  text=$(render "$file" 2> "$warnings")
  [ -s "$warnings" ] && fail "$page(1): $(cat "$warnings")"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
    grep -qx "$section" <<< "$text" || fail "$page(1) has no $section"
  done
  grep -q "Zelvo $version" <<< "$text" || fail "$page(1) does not name version $version"
  grep -q "^ *$page - " <<< "$text" || fail "$page(1) NAME line: $(grep -A1 -x NAME <<< "$text")"
  # Every option the program's help names.
  for option in $("$bin/$page" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$option" <<< "$text" || fail "$page(1) lacks $option of $page --help"
  done
done

cli="$bin/zelvo-cli"
text=$(render "$dir/zelvo-cli.1")
synopsis=$(sed -n '/^SYNOPSIS$/,/^[A-Z]/p' <<< "$text")
commands=$("$cli" --help | awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1; next } { on = 0 }')
[ "$(wc -w <<< "$commands")" -ge 7 ] || fail "zelvo-cli --help lists only: $commands"
for command in $commands; do
  # The command's own usage, joined onto one line, is in the synopsis.
  usage=$("$cli" "$command" --help | awk 'NR == 1 { sub(/^Usage: */, ""); u = $0; next }
    /^ / { sub(/^ +/, " "); u = u $0; next } { exit } END { print u }')
  grep -qF -- "$usage" <<< "$synopsis" || fail "zelvo-cli(1) synopsis lacks: $usage"
  grep -qx " *zelvo-cli $command:" <<< "$text" || fail "zelvo-cli(1) has no part for $command"
  # The rest of its help, with the options it explains, in the command's part of the page.
  part=$(sed -n "/^ *zelvo-cli $command:\$/,/^ *zelvo-cli [a-z]*:\$/p" <<< "$text")
  explained=$("$cli" "$command" --help | awk 'NR > 1 && !/^ / { on = 1 } on' |
    { grep -oE -- '--[a-z][a-z-]*' || true; } | sort -u)
  for option in $explained; do
    grep -qF -- "$option" <<< "$part" || fail "zelvo-cli(1) $command lacks $option"
  done
done
# The exit statuses of the help are the page's EXIT STATUS section.
statuses=$(sed -n '/^Exit status:/,$p' <<< "$("$cli" --help)" | grep -oE '^  [0-9]+' | tr -d ' ')
[ -n "$statuses" ] || fail "zelvo-cli --help gives no exit status"
section=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<< "$text")
for status in $statuses; do
  grep -qE "^ +$status( |$)" <<< "$section" || fail "EXIT STATUS lacks $status: $section"
done
grep -q -- "--average" <<< "$("$cli" margins --help)" || fail "margins --help lacks --average"
echo "${pages[*]}: every command, option and exit status of --help"

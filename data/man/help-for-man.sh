#!/bin/sh
# What help2man reads of a program, so that its manual page says what its --help says: the
# version as it is; for --help every usage line (the program's, then those of each command its
# help lists under "Commands:") as one synopsis, the program's help, each command's help under
# its own heading, and the "Exit status:" list as a section of the page.
# Usage: help-for-man.sh PROGRAM --help|--version
set -eu
program="$1"
shift
[ "$1" = --help ] || exec "$program" "$@"

main=$("$program" --help)
commands=$(printf '%s\n' "$main" |
  awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1; next } { on = 0 }')

# A help text's usage: its first line and the lines indented under it, a line naming the
# program starting another usage, the others continuing the one before.
usage() {
  awk -v name="$(basename "$program")" '
    NR == 1 { sub(/^Usage: */, ""); line = $0; next }
    /^ / {
      sub(/^ +/, "")
      if (index($0, name " ") == 1) { print line; line = $0 } else line = line " " $0
      next
    }
    { exit }
    END { print line }'
}
# What follows the usage.
body() { awk 'started || !/^(Usage:| )/ { started = 1; print }'; }

{
  printf '%s\n' "$main" | usage | sed '1s/^/Usage: /; 2,$s/^/  or:  /'
  for c in $commands; do "$program" "$c" --help | usage | sed 's/^/  or:  /'; done
  echo
  printf '%s\n' "$main" | body | sed '/^Exit status:/,$d'
  for c in $commands; do
    echo
    echo "$(basename "$program") $c:"
    "$program" "$c" --help | body | sed 's/^/  /'
  done
  printf '%s\n' "$main" | body | sed -n '/^Exit status:/,$p' | sed 's/^Exit status:$/\n*Exit status*/'
}

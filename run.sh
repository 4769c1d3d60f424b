#!/usr/bin/env bash
# Builds Zelvo (installing missing Debian build dependencies) and starts it: the desktop
# workbench when it was built and there is a display, otherwise (or with arguments) zelvo-cli.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/tools/build.sh"
gui="$root/build/bin/zelvo"
if [ $# -eq 0 ] && [ -x "$gui" ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    exec "$gui"
  fi
  echo "No display found; running zelvo-cli instead." >&2
fi
if [ $# -eq 0 ]; then set -- list; fi
exec "$root/build/bin/zelvo-cli" "$@"

#!/usr/bin/env bash
# Builds Zelvo (installing missing Debian build dependencies) and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/tools/build.sh"
if [ $# -eq 0 ]; then set -- list; fi
exec "$root/build/bin/zelvo-cli" "$@"

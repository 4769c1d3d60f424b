#!/usr/bin/env bash
# Builds Zelvo (installing missing Debian build dependencies) and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/tools/build.sh"
cd "$root"
ctest --preset "${ZELVO_PRESET:-release}"

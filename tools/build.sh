#!/usr/bin/env bash
# Configures and builds Zelvo into build/ (Release).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build --preset release

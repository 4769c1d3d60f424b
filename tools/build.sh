#!/usr/bin/env bash
# Configures and builds Zelvo into build/ (Release; ZELVO_PRESET=ci makes warnings errors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
preset="${ZELVO_PRESET:-release}"
"$root/tools/install-deps.sh"
cmake --preset "$preset" -S "$root" >/dev/null
cmake --build --preset "$preset"

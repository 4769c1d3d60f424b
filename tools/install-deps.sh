#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing. The list is the
# Build-Depends of debian/control (what `apt-get build-dep .` installs), test-only ones included.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Build-Depends, one name a line: the first of alternatives, without versions, architectures
# or build profiles; debhelper-compat is debhelper's.
build_depends() {
  sed -n '/^Build-Depends:/,/^[^ #]/{/^#/d;s/^Build-Depends://;/^[^ ]/d;p}' "$root/debian/control" |
    tr ',' '\n' | sed -E 's/\|.*//; s/\(.*\)//; s/\[.*\]//; s/<.*>//; s/[[:space:]]//g' |
    sed 's/^debhelper-compat$/debhelper/' | grep -v '^$'
}

# What every Debian build assumes (the compiler, dpkg-dev), and lintian for the package's check.
mapfile -t packages < <(echo build-essential; build_depends; echo lintian)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing build dependencies: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev
  # The GUI tests render exported SVG pictures.
  qt6-svg-dev
  clang libclang-rt-14-dev
  # Model files: TOML and the formulas in it.
  libtomlplusplus-dev libmuparser-dev
  # The formatting check of the sources.
  clang-format
  # The install tests: validators of the desktop files, the manual pages, the MIME database,
  # and dpkg-shlibdeps for cpack -G DEB.
  desktop-file-utils appstream man-db bsdextrautils shared-mime-info dpkg-dev
  # The Python package, its tests (pytest, a Dask cluster) and the README's example (matplotlib).
  python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest python3-pandas
  python3-matplotlib python3-distributed
  # Driving the desktop under a virtual display for screenshots: the display, pointer and keys,
  # the accessibility bus and its Python client, and the screenshot tool.
  xvfb xdotool dbus-x11 at-spi2-core python3-pyatspi imagemagick)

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

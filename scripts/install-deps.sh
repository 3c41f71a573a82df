#!/usr/bin/env bash
# Installs every Debian package that the build, the game, the tests and the benchmarks need.
# The web build (scripts/build-web.sh) and its browser test need emscripten, ninja, dpkg-dev (for
# apt-get source), fonttools (pyftsubset) and chromium.
# Run as root (or through sudo) on Debian 12. Safe to run again: apt-get skips what is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libbox2d-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev libfontconfig-dev
  nlohmann-json3-dev libpugixml-dev libasio-dev libfmt-dev libicu-dev
  libboost-dev libhiredis-dev redis-server
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format lld
  fonts-wqy-microhei fonts-noto-ui-core fonts-noto-core fonts-dejavu-core
  xvfb xauth xdotool
  librsvg2-bin python3 imagemagick
  tiled
  emscripten ninja-build dpkg-dev fonttools chromium
)
# npm (playwright-core and ws for the browser test): Debian's package, unless a node install
# brought its own.
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"

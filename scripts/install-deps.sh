#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the program.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  # a second compiler for the unit tests in CI
  clang
  libgtest-dev libgmock-dev libbenchmark-dev
  # window, font, clipboard, sound
  freeglut3-dev libgl1-mesa-dri libglx-mesa0 libx11-dev libfreetype-dev libopenal-dev
  # built-in 8x16 glyph table (made at build time) and a TrueType font for tests
  xfonts-terminus-dos fonts-dejavu-core
  # end-to-end tests: virtual display, key events, clipboard, screenshots, sound measurement
  libxtst-dev xvfb xauth xdotool xclip x11-utils imagemagick sox libsox-fmt-all openbox wmctrl
  util-linux strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

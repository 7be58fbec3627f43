#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Idempotent: only runs apt when something is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ make pkg-config
  qt6-base-dev libgl-dev
  zlib1g-dev libjpeg-dev libpng-dev libgif-dev
  libsdl2-mixer-dev
  timgm6mb-soundfont  # General MIDI sound font: MIDI music plays without any setting
  libpugixml-dev libcurl4-openssl-dev nettle-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmuparser-dev
  libxcb1-dev libxcb-shape0-dev libx11-dev libx11-xcb-dev
  libxcb-xtest0-dev  # tests click on characters on a virtual screen
  libxfixes-dev  # and read back the cursor shown there
  xvfb xauth xcompmgr x11-utils
  xpenguins  # the desktop pet the benchmarks hold the player's idle cost against
  xdg-utils  # xdg-open: opening documents and web addresses for scripts and forms
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

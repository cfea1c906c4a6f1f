#!/usr/bin/env bash
# Installs the Debian packages that the build, the program and the tests need.
# Does nothing when they are all there already.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config clang-format
    qt6-base-dev qt6-multimedia-dev libgl-dev
    libmlt++-dev libmlt-dev melt
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
    libgtest-dev libgmock-dev libbenchmark-dev
    xauth xvfb
    clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

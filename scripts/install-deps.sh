#!/usr/bin/env bash
# Installs the Debian packages that the program needs to build and run (with --program), or those
# and what the tests, the benchmarks and the fuzzers need (the default). Does nothing when they are
# all there already.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev
    libpulse-dev libiec61883-dev libraw1394-dev libxcb1-dev libxcb-shm0-dev
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
    libgtest-dev libgmock-dev
)
if [ "${1:-}" != "--program" ]; then
    packages+=(clang-format melt pulseaudio pulseaudio-utils libbenchmark-dev xauth xvfb x11-utils openbox clang
        libclang-rt-14-dev stress-ng)
fi
# One look-up for them all: a second start should not wait for the package database.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
    awk '$NF == "installed" { print $1 }' || true)"
missing=()
for p in "${packages[@]}"; do
    [[ $'\n'"$installed"$'\n' == *$'\n'"$p"$'\n'* ]] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "Installing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

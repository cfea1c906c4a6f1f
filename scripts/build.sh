#!/usr/bin/env bash
# Configures and builds in build/ (Release with debug info): every target, or those named
# (scripts/build.sh tavrodv builds the program alone). Installs the packages that takes first.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
    bash scripts/install-deps.sh --program
else
    bash scripts/install-deps.sh
fi
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build --parallel "$(nproc)" "${targets[@]}"

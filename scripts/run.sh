#!/usr/bin/env bash
# Installs what the program needs, builds the program alone, makes the demo station on first use and
# starts it, saying each step on a line of its own. With no display it runs offscreen and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
step() { echo "run.sh: $*"; }

step "checking and installing packages"
bash scripts/install-deps.sh --program
step "building the program (build/tavrodv)"
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --parallel "$(nproc)" --target tavrodv
demo="${TAVRODV_DEMO:-$HOME/TAVRO DV Demo}"
if [ ! -d "$demo" ]; then
    step "making the demo station in $demo"
    bash scripts/make-demo-station.sh
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    step "no display found: running offscreen (QT_QPA_PLATFORM=offscreen). Set DISPLAY to see the windows."
    export QT_QPA_PLATFORM=offscreen
fi
step "starting TAVRO DV"
exec ./build/tavrodv "$@"

#!/usr/bin/env bash
# Installs what is needed, builds the program, makes the demo station on first use and starts it.
# With no display it runs offscreen and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ ! -d "${TAVRODV_DEMO:-$HOME/TAVRO DV Demo}" ]; then
    bash scripts/make-demo-station.sh
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: running offscreen (QT_QPA_PLATFORM=offscreen). Set DISPLAY to see the windows."
    export QT_QPA_PLATFORM=offscreen
fi
exec ./build/tavrodv "$@"

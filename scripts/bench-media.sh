#!/usr/bin/env bash
# Runs the media layer's benchmark (about two minutes: 60 s of it is real-time playout).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tavrodv_bench_media
./build/bench/tavrodv_bench_media "$@"

#!/usr/bin/env bash
# Runs the playout benchmark: a 24-hour day of a generated schedule through the engine on the
# manual clock.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tavrodv_bench_playout
./build/bench/tavrodv_bench_playout "$@"

#!/usr/bin/env bash
# Runs the media layer's benchmarks: the media benchmark (about two and a half minutes, 60 s of it
# real-time playout), then the real-time comparison of this program (monitor hidden and shown)
# with melt, an ffmpeg pipeline, ffmpeg decoding alone and ffmpeg copying the clips' DV frames (the
# floor of passthrough) on one generated 48-clip PAL DV list (120 s each, 3 rounds interleaved:
# about 45 minutes). It prints the machine's load beside each figure: run it at a quiet moment.
#
#   ./scripts/bench-media.sh [--compare-only] [--seconds N] [--rounds N] [--memory-minutes N]
#                            [--only NAME,NAME] [--clips FOLDER]
#
# --seconds and --rounds shorten the comparison; --only runs the contenders whose names hold one
# of the names ("hidden,copy": this program with its monitor hidden and the copy); --clips makes
# the list's clips in FOLDER once and uses them from there after; --memory-minutes N then plays the
# list for N minutes with the monitor shown and prints resident memory each minute;
# --compare-only skips the media benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
media=1
compare=()
for arg in "$@"; do
    if [[ "$arg" == --compare-only ]]; then
        media=0
    else
        compare+=("$arg")
    fi
done
for tool in ffmpeg melt; do
    command -v "$tool" >/dev/null || { echo "bench-media: $tool is needed" >&2; exit 1; }
done
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tavrodv tavrodv_bench_media tavrodv_bench_compare
if ((media)); then
    ./build/bench/tavrodv_bench_media
fi
./build/bench/tavrodv_bench_compare "${compare[@]}"

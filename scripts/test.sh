#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test through CTest: the tests of
# windows, the keyboard and the pointer also under a window manager, each group on a virtual screen
# of its own (WindowManager.<folder>, tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
# Tests that hold real-time sound, a real-time bus or a start's every frame against their own
# deadlines run alone, after the rest: beside a full parallel suite they measure the machine's
# load, not the program.
alone='OutputSoundTest|FirewireOutputTest|VideoOutTest.AStart|PlayoutRealTimeTest.AStart|PlayoutRealTimeTest.AStorm|PlayoutRealTimeTest.OnAnXScreen|ScreenOnAirTest'
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 -E "$alone"
ctest --output-on-failure --timeout 300 -R "$alone"

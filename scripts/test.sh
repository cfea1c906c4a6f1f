#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test through CTest: the tests of
# windows, the keyboard and the pointer also under a window manager, each group on a virtual screen
# of its own (WindowManager.<folder>, tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
# Tests that hold real-time sound, a real-time bus or every frame and sample of a list against their
# own deadlines run alone, after the rest: beside a full parallel suite they measure the machine's
# load, not the program.
alone='OutputSoundTest|VideoOutTest.TheMeter|ClipBrowserTest.ThePreviewSounds|EdIOWinTest.ThePreviewSounds|Window2Test.TheScreensSound|FirewireOutputTest|VideoOutTest.AStart|PlayoutRealTimeTest|AutomationOnAirTest|CuedAndReplacedClipsTest|ClipEdgesOnAirTest|ScreenOnAirTest|OutputThreadTest'
# Both groups run whatever the first one found, so one run reports every failure.
status=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 -E "$alone" || status=1
# A real-time test that misses once is run once more and fails only if it misses again: the
# machine these run on (a virtual machine) now and then holds every core at once, for 20 to 120 ms
# (about every two minutes, quiet or busy; tavrodv_bench_wakes shows it with threads that do nothing
# else, bench/trace-output-threads.sh in an output's own threads), and each miss stays in the log.
ctest --output-on-failure --timeout 300 --repeat until-pass:2 -R "$alone" || status=1
exit "$status"

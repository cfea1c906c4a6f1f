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
# load, not the program. The window-manager groups, which run many tests in one process, leave
# them out (TAVRODV_ALONE, tests/support/TestMain.cpp): each runs once, alone.
alone='OutputSoundTest|VideoOutTest.TheMeter|ClipBrowserTest.ThePreviewSounds|EdIOWinTest.ThePreviewSounds|Window2Test.TheScreensSound|FirewireOutputTest|VideoOutTest.AStart|VideoOutTest.APause|VideoOutTest.EverySample|PlayoutRealTimeTest|AutomationOnAirTest|CuedAndReplacedClipsTest|ClipEdgesOnAirTest|ScreenOnAirTest|OutputThreadTest|WitnessTest'
# Both groups run whatever the first one found, so one run reports every failure.
status=0
TAVRODV_ALONE="$alone" ctest --output-on-failure --parallel "$(nproc)" --timeout 300 -E "$alone" ||
    status=1
# Each beside a witness of the machine's stalls (this virtual machine holds every core at once for
# 20 to 120 ms about every two minutes): a test that fails only on timing misses such a stall
# explains runs again, and counts once a run passes; the last lines say which and why.
bash ../scripts/run-alone.sh "$alone" || status=1
exit "$status"

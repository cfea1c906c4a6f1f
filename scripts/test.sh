#!/usr/bin/env bash
# Installs what is needed, builds the program and its tests and runs every test through CTest: the
# tests of windows, the keyboard and the pointer also under a window manager, each group on a
# virtual screen of its own (WindowManager.<folder>, tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh tavrodv_check
export QT_QPA_PLATFORM=offscreen
cd build
# The other targets too (the benchmarks and tools), so that none can rot unbuilt: at the lowest
# priority, beside the parallel part, whose tests time nothing; before the real-time tests start.
rest="$(mktemp)"
nice -n 19 cmake --build . --parallel "$(nproc)" >"$rest" 2>&1 &
restBuild=$!
# Tests that hold real-time sound, a real-time bus or every frame and sample of a list against their
# own deadlines run alone, after the rest: beside a full parallel suite they measure the machine's
# load, not the program. The window-manager groups, which run many tests in one process, leave
# them out (TAVRODV_ALONE, tests/support/TestMain.cpp): each runs once, alone. Those that time
# sound take turns at a sound server of their own (tests/support/SoundServer.cpp); the rest are
# judged on the stream an output sent and the times it sent it (or, the long LOAD's, on the main
# thread's own CPU time, in which a core the host held counts too); the screen-grab groups judge
# what a viewer sees on an X screen against what the sink recorded.
sound='OutputSoundTest|VideoOutTest.TheMeter|ClipBrowserTest.ThePreviewSounds|EdIOWinTest.ThePreviewSounds|Window2Test.TheScreensSound|PreviewOnAirTest'
stream='LongLoadTest.(SocketInput|TheRelayAndTheAutomationLink)|FirewireOutputTest|VideoOutTest.AStart|VideoOutTest.APause|VideoOutTest.EverySample|PlayoutRealTimeTest|AutomationOnAirTest|CuedAndReplacedClipsTest|ClipEdgesOnAirTest|OutputThreadTest|WitnessTest'
grabs='OnAnXScreen'
# The grab groups' tests, as CTest lists them apart; offscreen they only say they need an X screen.
onScreen='ScreenOnAirTest|OutputSoundTest.TheScreenOutput(Shows|Rides|Keeps)'
alone="$sound|$stream|$grabs|$onScreen"
# Both groups run whatever the first one found, so one run reports every failure.
status=0
TAVRODV_ALONE="$alone" ctest --output-on-failure --parallel "$(nproc)" --timeout 300 -E "$alone" ||
    status=1
if ! wait "$restBuild"; then
    cat "$rest"
    echo "The benchmarks and tools did not build"
    status=1
fi
rm -f "$rest"
# Each beside a witness of the machine's stalls (this virtual machine holds every core at once for
# 20 to 120 ms about every two minutes): a test that fails only on timing misses such a stall
# explains runs again, and counts once a run passes; the last lines say which and why.
mapfile -t cores < <(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
if [ "${#cores[@]}" -lt 8 ]; then
    # One at a time on every core (the grab groups leave their tests out below 4).
    bash ../scripts/run-alone.sh "$alone" "$onScreen" || status=1
    exit "$status"
fi
# Given 8 cores or more, in lanes of two cores side by side, as the tests pass on a machine of
# two: the first lane runs those that time sound, then all lanes share out the rest; then the grab
# groups, which need 4 cores beside the X server, the grab and the recorder, alone on every core.
lanes="$(mktemp -d)"
trap 'rm -rf "$lanes"' EXIT
mkdir "$lanes/claims"
on() { local IFS=,; echo "$*"; }
# Runs lane $1's tests on its cores.
runLane() {
    local failed=0
    taskset -pc "$(on "${cores[@]:2*$1:2}")" "$BASHPID" >/dev/null
    if [ "$1" -eq 0 ]; then
        bash ../scripts/run-alone.sh "$sound" "$grabs|$onScreen" || failed=1
    fi
    TAVRODV_CLAIMS="$lanes/claims" bash ../scripts/run-alone.sh "$stream" "$grabs|$onScreen" ||
        failed=1
    return "$failed"
}
pids=()
for ((lane = 0; lane < ${#cores[@]} / 2; lane++)); do
    (runLane "$lane") >"$lanes/$lane" 2>&1 &
    pids+=("$!")
done
for ((lane = 0; lane < ${#pids[@]}; lane++)); do
    wait "${pids[$lane]}" || status=1
    echo "Real-time tests in lane $((lane + 1)), on cores $(on "${cores[@]:2*lane:2}"):"
    cat "$lanes/$lane"
    echo
done
echo "The screen-grab groups, on every core:"
bash ../scripts/run-alone.sh "$grabs" || status=1
exit "$status"

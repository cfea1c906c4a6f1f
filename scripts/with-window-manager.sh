#!/usr/bin/env bash
# Runs a command on a virtual screen of its own (Xvfb, 1920 x 1080, or the size in
# TAVRODV_SCREEN, such as 1600x1000, without the X extensions named in TAVRODV_X_WITHOUT) under the openbox window manager, with QT_QPA_PLATFORM=xcb:
# windows are mapped, framed, placed, stacked and given the keyboard as on a desktop, where the
# offscreen platform only records what is asked of it. The exit status is the command's. Each run
# has its own screen, so several can run at once.
set -euo pipefail
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "with-window-manager.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
screen="${TAVRODV_SCREEN:-1920x1080}"
if [[ ! "$screen" =~ ^[0-9]+x[0-9]+$ ]]; then
    echo "with-window-manager.sh: TAVRODV_SCREEN is a width and a height, such as 1600x1000" >&2
    exit 2
fi
without=()
for extension in ${TAVRODV_X_WITHOUT:-}; do
    if [[ ! "$extension" =~ ^[A-Za-z0-9-]+$ ]]; then
        echo "with-window-manager.sh: TAVRODV_X_WITHOUT names X extensions, such as MIT-SHM" >&2
        exit 2
    fi
    without+=(-extension "$extension")
done
work="$(mktemp -d)"
xvfb=""
wm=""
command=""
cleanup() {
    [ -z "$command" ] || kill "$command" 2>/dev/null || true
    [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Stopped from outside (a test's time-out), the screen and the window manager go too.
trap 'exit 143' TERM INT

# wait_for TEST WHAT: up to 20 s for the shell test TEST to hold.
wait_for() {
    for _ in $(seq 200); do
        if eval "$1"; then
            return 0
        fi
        sleep 0.1
    done
    echo "with-window-manager.sh: $2 did not start; its log:" >&2
    cat "$work"/*.log >&2 || true
    exit 1
}

# Xvfb picks a free display itself and writes its number once it takes connections. It runs at
# the real-time priority the program's output threads take, where the system allows it: pictures
# grabbed from a screen starved on a busy machine would look late though they were put on time.
realtime=()
if command -v chrt >/dev/null && chrt --rr 1 true 2>/dev/null; then
    realtime=(chrt --rr 1)
fi
"${realtime[@]}" Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp "${without[@]}" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
wait_for '[ -s "$work/display" ]' Xvfb
export DISPLAY=":$(head -n 1 "$work/display")"
# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "touch '$work/ready'" >"$work/openbox.log" 2>&1 &
wm=$!
wait_for '[ -e "$work/ready" ]' openbox
# In the background, so that a stop from outside is served at once.
QT_QPA_PLATFORM=xcb "$@" &
command=$!
status=0
wait "$command" || status=$?
command=""
exit "$status"
